// The uninstall log: its format on disk, the move into the destination,
// the rollback of a cancelled installation, and the uninstaller's copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "installer/front_end.h"
#include "installer/kept_files.h"
#include "installer/state.h"
#include "installer/support_transfer.h"
#include "installer/transfer.h"
#include "installer/uninstall_log.h"
#include "os/file.h"

namespace {

namespace fs = std::filesystem;
using test_support::crlf_lines;
using test_support::log_entries;
using test_support::messages;
using test_support::read_host_file;
using test_support::TransferTest;
using test_support::write_host_file;

// Fixture for driving the log directly: start() opens a log the way the install panel does, with
// an empty list, and copied() stands in for a transfer line.
class UninstallLog : public TransferTest {
protected:
  // A destination with a log open, as the install panel leaves it.
  void start(const std::string& destination = "C:\\GAMES\\X",
             std::map<std::string, std::string> members = {}) {
    // Even an empty list makes the destination, so C:\GAMES and C:\GAMES\X are logged as MadeDir
    // before any test entry.
    prepare("", {}, destination, {}, std::move(members));
  }
  // Writes a file below C: through the host and logs it as copied.
  void copied(const std::string& win_path, const std::string& bytes = "data") {
    // The file is written before it is logged, the same order the transfer uses, so a rollback
    // finds real files to remove.
    write_host_file(host(win_path), bytes);
    ulog_printf("Copied %s", win_path.c_str());
  }
};

TEST(UninstallLogFormat, HeaderLinesDateAndTime) {
  // Year 2003, month 8, day 5 and the time 9:03:07 come out as "08/05/03 at 09:03:07": a two-digit
  // year and fields padded with zeros.
  const os::LocalTime when{2003, 8, 2, 5, 9, 3, 7, 0};
  EXPECT_EQ(ulog_header("Duskfen", when), "Quillvane Uninstaller Version 1.0 (Aug 20 1997)\n"
                                          "Copyright (c) 1997 Quillvane Software. All rights reserved.\n"
                                          "\n"
                                          "Installation Report\n"
                                          "Please do not modify this file.\n"
                                          "\n"
                                          "Program: Duskfen\n"
                                          "Installed: 08/05/03 at 09:03:07.\n"
                                          "\n"
                                          "-- Log Begin --\n");
  const os::LocalTime late{1997, 12, 0, 31, 23, 59, 58, 0};
  EXPECT_NE(ulog_header("X", late).find("Installed: 12/31/97 at 23:59:58.\n"), std::string::npos);
}

TEST(UninstallLogFormat, LinesOfTheLog) {
  // Keywords match whole words and ignore case. Leading blanks and tabs are skipped, and one blank
  // or tab separates the keyword from the path, so a second blank stays in the path. A trailing
  // newline is dropped, and an empty path gives none.
  const struct {
    const char* line;
    UlogEntryKind kind;
    const char* path;
  } cases[] = {
      {"Copied C:\\GAME\\a b.dat", UlogEntryKind::copied, "C:\\GAME\\a b.dat"},
      {"  \tcopied\tC:\\x\n", UlogEntryKind::copied, "C:\\x"},
      {"MADEDIR C:\\GAMES", UlogEntryKind::made_dir, "C:\\GAMES"},
      {"MadeDir  C:\\two blanks", UlogEntryKind::made_dir, " C:\\two blanks"},
      {"MadeDir", UlogEntryKind::none, ""},
      {"MadeDir \n", UlogEntryKind::none, ""},
      {"Copiedx C:\\y", UlogEntryKind::none, ""},
      {"AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme", UlogEntryKind::added_reg_key,
       "\\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme"},
      {"madeshortcut C:\\x\\Game.lnk", UlogEntryKind::made_shortcut, "C:\\x\\Game.lnk"},
      {"AddedRegKeys x", UlogEntryKind::none, ""},
      {"-- Log Begin --", UlogEntryKind::none, ""},
      {"", UlogEntryKind::none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const UlogEntry entry = ulog_parse_line(c.line);
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.path, c.path);
  }
}

TEST_F(UninstallLog, EntriesEndUpInTheDestinationWithCrLf) {
  start();
  // The return value is the entry's length without a line end: 7 for "Copied " plus 16 for the
  // path gives 23. The AddedRegKey line works out to 46 the same way.
  EXPECT_EQ(ulog_printf("Copied %s", "C:\\GAMES\\X\\a.dat"), 23);
  EXPECT_EQ(ulog_printf("AddedRegKey \\\\HKEY_LOCAL_MACHINE\\%s", "SOFTWARE\\Acme"), 46);
  EXPECT_TRUE(fs::exists(host("C:\\uninst.log")));
  EXPECT_EQ(ulog_close(), 1);
  EXPECT_FALSE(ulog_is_open());
  EXPECT_FALSE(fs::exists(host("C:\\uninst.log")));
  const std::vector<std::string> lines = crlf_lines(host("C:\\GAMES\\X\\uninst.log"));
  // The 15 lines are 9 header lines, "-- Log Begin --", the fixture's two MadeDir entries, the two
  // entries written here, and "-- Log End--".
  ASSERT_EQ(lines.size(), 15U);
  EXPECT_EQ(lines[0], "Quillvane Uninstaller Version 1.0 (Aug 20 1997)");
  EXPECT_EQ(lines[6], "Program: Duskfen");
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(R"(Installed: \d\d/\d\d/\d\d at \d\d:\d\d:\d\d\.)")))
      << lines[7];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.end()),
            (std::vector<std::string>{"-- Log Begin --", "MadeDir C:\\GAMES", "MadeDir C:\\GAMES\\X",
                                      "Copied C:\\GAMES\\X\\a.dat",
                                      "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme", "-- Log End--"}));
  // Without an open log an entry is only measured.
  EXPECT_EQ(ulog_printf("MadeDir %s", "C:\\Y"), 12);
}

TEST_F(UninstallLog, FinalPathForEveryKindOfDestination) {
  start();
  const struct {
    const char* destination;
    const char* final_path;
  } cases[] = {
      {"C:\\GAMES\\X", "C:\\GAMES\\X\\uninst.log"},
      {"C:\\GAMES\\X\\", "C:\\GAMES\\X\\uninst.log"},
      {"C:\\", "C:\\uninst.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    // A backslash is added between the destination and uninst.log only when the destination does
    // not already end in one.
    ASSERT_EQ(ulog_open("T", c.destination), 1);
    EXPECT_EQ(ulog_final_path(), c.final_path);
    ulog_close();
  }
}

TEST_F(UninstallLog, AnInstallationIntoTheRootOfCKeepsItsLogInPlace) {
  start();
  ulog_close(); // the fixture's installation into C:\GAMES\X ends first
  // For the root of C:, in either case, the temporary place and the final path are the same file,
  // so closing moves nothing and shows no message.
  for (const char* root : {"C:\\", "c:\\"}) {
    SCOPED_TRACE(root);
    ASSERT_EQ(ulog_open("T", root), 1);
    ulog_printf("Copied C:\\a.dat");
    ulog_close();
    EXPECT_EQ(log_entries(host("C:\\uninst.log")), std::vector<std::string>{"Copied C:\\a.dat"});
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(UninstallLog, AFailedMoveLeavesTheLogAtItsTemporaryPlace) {
  start();
  ASSERT_EQ(ulog_open("T", "C:\\NOWHERE\\X"), 1);
  ulog_printf("Copied C:\\a.dat");
  ulog_close();
  EXPECT_EQ(messages(), std::vector<std::string>{"ErrMovingUninst C:\\NOWHERE\\X\\uninst.log"});
  EXPECT_EQ(log_entries(host("C:\\uninst.log")), std::vector<std::string>{"Copied C:\\a.dat"});
}

TEST_F(UninstallLog, TwoInstallationsInARowEachWriteTheirOwnLog) {
  start("C:\\FIRST");
  ulog_printf("Copied C:\\FIRST\\one");
  ulog_close();
  ASSERT_EQ(ulog_open("T", "C:\\SECOND"), 1);
  // C:\SECOND did not exist, so making it is logged in the second log and not in the first.
  ASSERT_EQ(make_directory("C:\\SECOND"), 1);
  ulog_close();
  EXPECT_EQ(log_entries(host("C:\\FIRST\\uninst.log")),
            (std::vector<std::string>{"MadeDir C:\\FIRST", "Copied C:\\FIRST\\one"}));
  EXPECT_EQ(log_entries(host("C:\\SECOND\\uninst.log")), std::vector<std::string>{"MadeDir C:\\SECOND"});
}

TEST_F(UninstallLog, RollbackRemovesFilesThenDirectoriesNewestFirst) {
  start();
  ASSERT_EQ(make_directory("C:\\GAMES\\X\\DATA"), 1);
  copied("C:\\GAMES\\X\\DATA\\a b.dat");
  copied("C:\\GAMES\\X\\top.dat");
  ulog_close();
  // The return value counts what could not be removed. Here everything logged is removed, up to
  // and including C:\GAMES, because the fixture made that directory.
  EXPECT_EQ(rollback_from_log(), 0);
  EXPECT_FALSE(fs::exists(host("C:\\GAMES")));
  EXPECT_TRUE(messages().empty());
}

TEST_F(UninstallLog, RollbackOfADestinationEndingInABackslash) {
  start("C:\\GAMES\\X\\");
  copied("C:\\GAMES\\X\\a.dat");
  ulog_close();
  EXPECT_EQ(rollback_from_log(), 0);
  EXPECT_FALSE(fs::exists(host("C:\\GAMES")));
}

TEST_F(UninstallLog, RollbackAfterACancelInTheFirstFileRemovesTheDirectories) {
  prepare("d=DATA\nf=big.bin DATA\\big.bin\n", {{"big.bin", std::string(20000, 'b')}});
  // Poll 1 is before big.bin's first block, so DATA and the empty big.bin exist at the cancel, and
  // the cancel has already deleted the file.
  test_support::probe.escape_at = 1;
  ASSERT_EQ(transfer_files(), TransferOutcome::cancelled);
  ulog_close();
  // The file was logged as soon as it existed; the cancel deleted it.
  EXPECT_EQ(log_entries(host("C:\\GAMES\\X\\uninst.log")),
            (std::vector<std::string>{"MadeDir C:\\GAMES", "MadeDir C:\\GAMES\\X",
                                      "MadeDir C:\\GAMES\\X\\DATA", "Copied C:\\GAMES\\X\\DATA\\big.bin"}));
  // The entry for the deleted big.bin does not count as a failure, and the directories are still
  // removed.
  EXPECT_EQ(rollback_from_log(), 0);
  EXPECT_FALSE(fs::exists(host("C:\\GAMES")));
}

// Lines that this installation did not write (a damaged, edited or older
// log) are never acted on.
TEST_F(UninstallLog, RollbackTouchesNothingTheInstallationDidNotLog) {
  write_host_file(host("C:\\keep.txt"), "keep");
  write_host_file(host("C:\\OLD\\older.dat"), "older");
  start();
  copied("C:\\GAMES\\X\\mine.dat");
  ulog_close();
  const std::string log = host("C:\\GAMES\\X\\uninst.log");
  std::string text = read_host_file(log);
  // Inserts, just before the end line: entries for files outside this installation, a bare
  // "Copied", unreadable bytes, a 700-character keyword, and a repeat of mine.dat. None of them
  // changes the result, and the repeated file, already gone, is not counted as a failure.
  text.insert(text.find("-- Log End--"),
              "Copied C:\\keep.txt\r\nMadeDir C:\\OLD\r\nCopied C:\\OLD\\older.dat\r\n"
              "\x01\x02 garbage\r\nCopied\r\n" +
                  std::string(700, 'C') + " C:\\keep.txt\r\nCopied C:\\GAMES\\X\\mine.dat");
  write_host_file(log, text);
  EXPECT_EQ(rollback_from_log(), 0);
  EXPECT_EQ(read_host_file(host("C:\\keep.txt")), "keep");
  EXPECT_EQ(read_host_file(host("C:\\OLD\\older.dat")), "older");
  EXPECT_FALSE(fs::exists(host("C:\\GAMES")));
}

TEST_F(UninstallLog, RollbackWithoutALogSaysSoAndUndoesNothing) {
  start();
  copied("C:\\GAMES\\X\\a.dat");
  ulog_close();
  fs::remove(host("C:\\GAMES\\X\\uninst.log"));
  EXPECT_EQ(rollback_from_log(), 0);
  // Without the log nothing is known to undo, so the copied file stays and the count is 0; only
  // the message tells of the problem.
  EXPECT_EQ(messages(), std::vector<std::string>{"ErrFindUninstLog C:\\GAMES\\X\\uninst.log"});
  EXPECT_TRUE(fs::exists(host("C:\\GAMES\\X\\a.dat")));
}

TEST_F(UninstallLog, WhatCannotBeRemovedIsCountedAndReported) {
  start();
  copied("C:\\GAMES\\X\\a.dat");
  ulog_close();
  write_host_file(host("C:\\GAMES\\X\\theirs.dat"), "not ours"); // keeps X from being removed
  // X still holds theirs.dat, so it cannot be removed, and GAMES still holds X; the two are
  // counted and reported once with ErrDeinstall.
  EXPECT_EQ(rollback_from_log(), 2);                             // X, and so GAMES
  EXPECT_EQ(messages(), std::vector<std::string>{"ErrDeinstall"});
  EXPECT_FALSE(fs::exists(host("C:\\GAMES\\X\\a.dat")));
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\theirs.dat")), "not ours");
  // The log itself is removed even when a directory stays.
  EXPECT_FALSE(fs::exists(host("C:\\GAMES\\X\\uninst.log")));
}

TEST_F(UninstallLog, RollbackPutsBackAFileTheTransferReplaced) {
  // C:\GAMES\X exists before the transfer, so it is not logged as MadeDir and survives the
  // rollback.
  write_host_file(host("C:\\GAMES\\X\\old.txt"), "previous");
  prepare("f=a.dat old.txt\nf=big.bin\n", {{"a.dat", "new"}, {"big.bin", std::string(9000, 'b')}});
  // Poll 1 is old.txt's only block, and big.bin's 9000 bytes are blocks of 8192 and 808 at polls 2
  // and 3.
  test_support::probe.escape_at = 3; // the second block of big.bin
  ASSERT_EQ(transfer_files(), TransferOutcome::cancelled);
  ulog_close();
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\old.txt")), "new");
  // After a cancel the replaced content is kept aside, one file's worth, until the rollback puts
  // it back.
  EXPECT_EQ(kept_files_count(), 1);
  EXPECT_EQ(rollback_from_log(), 0);
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\old.txt")), "previous");
  EXPECT_EQ(test_support::host_tree(host("C:\\GAMES")).size(), 2U); // X and old.txt
}

// A log already at the final path belongs to an earlier installation into
// the same directory; so does one at the temporary place (an installation
// into the root of C:). A cancelled installation leaves both as they were;
// a completed one replaces only the one at its final path.
TEST_F(UninstallLog, EarlierLogsSurviveACancelledInstallation) {
  const std::string earlier = "an earlier installation's log\r\n";
  const struct {
    const char* destination;
    const char* earlier_log; // where the earlier log lies
    bool cancelled;
    bool earlier_stays;
  } cases[] = {
      {"C:\\GAMES\\X", "C:\\GAMES\\X\\uninst.log", true, true},
      {"C:\\GAMES\\X", "C:\\GAMES\\X\\uninst.log", false, false},
      {"C:\\GAMES\\X", "C:\\uninst.log", true, true},
      {"C:\\GAMES\\X", "C:\\uninst.log", false, true},
      {"C:\\", "C:\\uninst.log", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " " + c.earlier_log +
                 (c.cancelled ? " cancelled" : " completed"));
    TearDown();
    SetUp();
    // A file in C:\GAMES\X makes the directory exist beforehand, so it is never logged as made,
    // and the rollback leaves it, with any earlier log inside it, in place.
    write_host_file(host("C:\\GAMES\\X\\keep"), "");
    write_host_file(host(c.earlier_log), earlier);
    start(c.destination);
    // Adds a backslash only when the destination lacks one, so "C:\" gives "C:\a.dat".
    copied(std::string(c.destination) + (std::string(c.destination).ends_with('\\') ? "" : "\\") + "a.dat");
    ulog_close();
    if (c.cancelled) {
      EXPECT_EQ(rollback_from_log(), 0);
    }
    EXPECT_EQ(read_host_file(host(c.earlier_log)) == earlier, c.earlier_stays);
    if (!c.cancelled) {
      EXPECT_EQ(log_entries(host(std::string(c.destination) + "\\uninst.log")).back(),
                "Copied C:\\GAMES\\X\\a.dat");
    }
    EXPECT_TRUE(messages().empty());
  }
}

// A reinstallation into the same directory keeps the earlier
// installation's entries in the new log, so that the uninstaller removes
// both; a cancel removes only what the reinstallation wrote.
TEST_F(UninstallLog, AReinstallationCarriesTheEarlierEntries) {
  const std::string earlier = "Quillvane Uninstaller Version 1.0 (Aug 20 1997)\r\nProgram: X\r\n"
                              "-- Log Begin --\r\nMadeDir C:\\GAMES\\X\r\nCopied C:\\GAMES\\X\\old.dat\r\n"
                              "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\r\n"
                              "MadeShortcut C:\\M\\Game.lnk\r\n-- Log End--\r\n";
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "completed");
    TearDown();
    SetUp();
    write_host_file(host("C:\\GAMES\\X\\old.dat"), "old");
    write_host_file(host("C:\\GAMES\\X\\uninst.log"), earlier);
    start();
    copied("C:\\GAMES\\X\\a.dat");
    // MadeShortcut is already in the earlier log; logging it again must not make it appear twice
    // in the merged log.
    ulog_printf("MadeShortcut C:\\M\\Game.lnk"); // logged again: not carried twice
    ulog_close();
    if (!cancelled) {
      // The new entries come first, then the earlier entries that were not logged again. No
      // MadeDir for X is new, because X already existed, but the earlier log's MadeDir C:\GAMES\X
      // is carried.
      EXPECT_EQ(log_entries(host("C:\\GAMES\\X\\uninst.log")),
                (std::vector<std::string>{"Copied C:\\GAMES\\X\\a.dat", "MadeShortcut C:\\M\\Game.lnk",
                                          "MadeDir C:\\GAMES\\X", "Copied C:\\GAMES\\X\\old.dat",
                                          "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme"}));
      continue;
    }
    // A cancel puts the earlier log back byte for byte, keeps the earlier installation's old.dat,
    // and removes only a.dat.
    EXPECT_EQ(rollback_from_log(), 0);
    EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\uninst.log")), earlier);
    EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\old.dat")), "old");
    EXPECT_FALSE(fs::exists(host("C:\\GAMES\\X\\a.dat")));
  }
}

TEST_F(UninstallLog, TheUninstallerIsCopiedIntoTheWindowsDirectory) {
  // Builds 5002 bytes beginning with "MZ", so the copy is checked byte for byte.
  std::string program = "MZ";
  for (int i = 0; i < 5000; ++i) {
    program += static_cast<char>(i * 7);
  }
  start("C:\\GAMES\\X", {{"QVUNINST.EXE", program}});
  EXPECT_EQ(copy_uninstaller(), 1);
  // The member QVUNINST.EXE is written under the lower-case name in C:\windows.
  EXPECT_EQ(read_host_file(host("C:\\windows\\qvuninst.exe")), program);
  EXPECT_TRUE(messages().empty());
}

TEST_F(UninstallLog, UninstallerFailures) {
  const struct {
    std::map<std::string, std::string> members;
    const char* message;
  } cases[] = {
      {{}, "ErrUninstOpen"},
      {{{"QVUNINST.EXE", ""}}, "ErrUninstWrite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    start("C:\\GAMES\\X", c.members);
    EXPECT_EQ(copy_uninstaller(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    EXPECT_FALSE(fs::exists(host("C:\\windows\\qvuninst.exe")));
  }
}

// Each entry is on disk as soon as it is written, before the log is closed.
TEST_F(UninstallLog, EntriesReachTheFileAsTheyAreWritten) {
  start();
  ulog_printf("Copied C:\\GAMES\\X\\a.dat");
  // The temporary file is read while the log is still open.
  const std::string text = read_host_file(host("C:\\uninst.log"));
  EXPECT_NE(text.find("-- Log Begin --\r\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\nCopied C:\\GAMES\\X\\a.dat\r\n")) << text;
  ulog_close();
}

// The log an installation that was killed leaves at the temporary place.
std::string interrupted_log(const std::string& entries) {
  // The text ends after "-- Log Begin --" with no "-- Log End--"; that is what marks an
  // installation that never finished.
  return "Quillvane Uninstaller Version 1.0 (Aug 20 1997)\r\nCopyright\r\n\r\nInstallation Report\r\n"
         "Please do not modify this file.\r\n\r\nProgram: Old\r\nInstalled: 01/02/03 at 04:05:06.\r\n\r\n"
         "-- Log Begin --\r\n" +
         entries;
}

TEST_F(UninstallLog, AnInterruptedInstallationIsUndoneBeforeTheNextBegins) {
  start();
  ulog_close();
  write_host_file(host("C:\\OLD\\SUB\\a.dat"), "a");
  write_host_file(host("C:\\OLD\\SUB\\partial.bin"), "");
  // Five of the six entries are MadeDir or Copied lines. gone.dat and x.lnk do not exist on the
  // host.
  write_host_file(host("C:\\uninst.log"),
                  interrupted_log("MadeDir C:\\OLD\r\nMadeDir C:\\OLD\\SUB\r\nCopied C:\\OLD\\SUB\\a.dat\r\n"
                                  "Copied C:\\OLD\\SUB\\gone.dat\r\nMadeShortcut C:\\x.lnk\r\n"
                                  "Copied C:\\OLD\\SUB\\partial.bin\r\n"));
  // Opening a new log first undoes the unfinished one found at the temporary place, and only then
  // takes its place.
  ASSERT_EQ(ulog_open("T", "C:\\GAMES\\Y"), 1);
  EXPECT_FALSE(fs::exists(host("C:\\OLD")));
  // The new log took its place.
  EXPECT_TRUE(read_host_file(host("C:\\uninst.log")).find("Program: T\r\n") != std::string::npos);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"An earlier installation was interrupted before it finished; "
                                     "what it had installed (5 files and directories) has been "
                                     "removed."});
  // News, not a failure.
  EXPECT_EQ(front_end_failures(), 0);
  ulog_close();
}

TEST_F(UninstallLog, OnlyAnInterruptedLogOfThisInstallerIsUndone) {
  const struct {
    const char* what;
    std::string log;
  } cases[] = {
      {"ended (an installation into the root of C:)",
       interrupted_log("Copied C:\\OLD\\a.dat\r\n-- Log End--\r\n")},
      {"another program's file", "Some other log\r\n-- Log Begin --\r\nCopied C:\\OLD\\a.dat\r\n"},
      {"no entries begun", "Quillvane Uninstaller Version 1.0 (Aug 20 1997)\r\nCopied C:\\OLD\\a.dat\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write_host_file(host("C:\\OLD\\a.dat"), "a");
    write_host_file(host("C:\\uninst.log"), c.log);
    const UlogRecovery recovery = ulog_recover_interrupted();
    EXPECT_FALSE(recovery.found);
    EXPECT_EQ(read_host_file(host("C:\\OLD\\a.dat")), "a");
    EXPECT_EQ(read_host_file(host("C:\\uninst.log")), c.log);
  }
}

TEST_F(UninstallLog, WhatAnInterruptedInstallationCannotGiveBackIsReported) {
  start();
  ulog_close();
  write_host_file(host("C:\\OLD\\a.dat"), "a");
  write_host_file(host("C:\\OLD\\users.txt"), "not logged"); // keeps C:\OLD from going
  write_host_file(host("C:\\uninst.log"), interrupted_log("MadeDir C:\\OLD\r\nCopied C:\\OLD\\a.dat\r\n"));
  const UlogRecovery recovery = ulog_recover_interrupted();
  EXPECT_TRUE(recovery.found);
  // a.dat is removed, while C:\OLD still holds the unlogged users.txt and is counted as not
  // removed.
  EXPECT_EQ(recovery.removed, 1);
  EXPECT_EQ(recovery.not_removed, 1);
  EXPECT_FALSE(fs::exists(host("C:\\OLD\\a.dat")));
  EXPECT_EQ(read_host_file(host("C:\\OLD\\users.txt")), "not logged");
  // The interrupted log is deleted even though part of it could not be undone.
  EXPECT_FALSE(fs::exists(host("C:\\uninst.log")));
}

} // namespace
