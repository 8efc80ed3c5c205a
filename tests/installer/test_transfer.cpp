// The file transfer: list lines, directories, the block loop with its input
// passes, progress, cancelling, and every failure a list or a disc can
// cause.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/kept_files.h"
#include "installer/state.h"
#include "installer/support_transfer.h"
#include "installer/transfer.h"
#include "installer/uninstall_log.h"
#include "os/fault.h"
#include "os/file.h"

namespace {

using test_support::log_entries;
using test_support::messages;
using test_support::probe;
using test_support::read_host_file;
using test_support::TransferTest;
using test_support::write_host_file;

// Fixture for whole-list transfers; each test first calls prepare() with the list text and the
// source files, then run(), and checks the returned log entries, the files on the host and the
// messages.
class Transfer : public TransferTest {
protected:
  // Runs the transfer (its outcome kept in `outcome`) and closes the log;
  // the log's entries after the destination's own directories.
  std::vector<std::string> run() {
    // The outcome is kept in a member because run() returns the log entries instead.
    outcome = transfer_files();
    ulog_close();
    std::vector<std::string> entries = log_entries(host("C:\\GAMES\\X\\uninst.log"));
    // The first two entries are MadeDir C:\GAMES and MadeDir C:\GAMES\X, written when the
    // destination itself is made; only what follows comes from the list.
    EXPECT_GE(entries.size(), 2U);
    // The min keeps erase inside the vector when fewer than two entries exist; EXPECT_GE above has
    // already reported that case without stopping the test.
    entries.erase(entries.begin(), entries.begin() + std::min<std::ptrdiff_t>(2, std::ssize(entries)));
    return entries;
  }
  // Starts as cancelled, so a check for completed passes only if run() really set it.
  TransferOutcome outcome = TransferOutcome::cancelled;
};

TEST_F(Transfer, DirectoryThenFileAreMadeAndLoggedInOrder) {
  // Exercises each kind of line: the s= size, a d= directory, an f= line with a source and a
  // target, a ';' remark, a quoted name with a blank in it, and an f= line with no target, which
  // is copied under its own name.
  prepare("s=10\nd=DATA\nf=a.dat DATA\\a.dat\n; a remark\nf=\"my file.dat\" copy.dat\nf=readme.txt\n",
          {{"a.dat", "alpha"}, {"my file.dat", "spaced"}, {"readme.txt", "read me"}});
  EXPECT_EQ(run(),
            (std::vector<std::string>{"MadeDir C:\\GAMES\\X\\DATA", "Copied C:\\GAMES\\X\\DATA\\a.dat",
                                      "Copied C:\\GAMES\\X\\copy.dat", "Copied C:\\GAMES\\X\\readme.txt"}));
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\DATA\\a.dat")), "alpha");
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\copy.dat")), "spaced");
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\readme.txt")), "read me");
  // 18 is the sum of the three files' bytes: 5 for "alpha", 6 for "spaced" and 7 for "read me".
  EXPECT_EQ(transfer_bytes_written(), 18U);
  EXPECT_EQ(outcome, TransferOutcome::completed);
  EXPECT_TRUE(messages().empty());
}

TEST_F(Transfer, MakeDirectoryLogsNewParentsFirstAndNothingThatExisted) {
  prepare("", {});
  // Every missing level is made and logged, parents first; a trailing backslash adds no extra
  // level.
  EXPECT_EQ(make_directory("C:\\GAMES\\X\\A\\B\\"), 1);
  EXPECT_EQ(make_directory("C:\\GAMES\\X\\A"), 1); // exists: not logged again
  write_host_file(host("C:\\GAMES\\X\\plain"), "a file");
  EXPECT_EQ(make_directory("C:\\GAMES\\X\\plain\\sub"), 0); // a file in the way: one retry, then 0
  // A path with no backslash has no level to make, so the call returns 0.
  EXPECT_EQ(make_directory("NOSLASH:"), 0);
  // Forward slashes separate names as backslashes do.
  EXPECT_EQ(make_directory("C:\\GAMES\\X\\C/D\\E/"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(host("C:\\GAMES\\X\\C\\D\\E")));
  ulog_close();
  // "C/D" is logged exactly as it was written, with its forward slash; no separator is rewritten
  // in the log.
  EXPECT_EQ(log_entries(host("C:\\GAMES\\X\\uninst.log")),
            (std::vector<std::string>{"MadeDir C:\\GAMES", "MadeDir C:\\GAMES\\X", "MadeDir C:\\GAMES\\X\\A",
                                      "MadeDir C:\\GAMES\\X\\A\\B", "MadeDir C:\\GAMES\\X\\C",
                                      "MadeDir C:\\GAMES\\X\\C/D", "MadeDir C:\\GAMES\\X\\C/D\\E"}));
}

TEST_F(Transfer, ExistingDirectoryLineSucceedsWithoutAnEntry) {
  // The second d=DATA and the empty d= both name directories that already exist, so both succeed
  // without adding an entry or a message.
  prepare("d=DATA\nd=DATA\nd=\n", {});
  EXPECT_EQ(run(), std::vector<std::string>{"MadeDir C:\\GAMES\\X\\DATA"});
  EXPECT_TRUE(messages().empty());
}

// The transfer polls input once before each 8192-byte block, and once for an empty file. For 20000
// bytes that is 8192 + 8192 + 3616, three passes. For 2*1048576+10 bytes it is 256 full blocks and
// 10 bytes more, 257 passes.
TEST_F(Transfer, OneInputPassPerBlockAndOneForAnEmptyFile) {
  const struct {
    std::size_t size;
    int passes;
  } cases[] = {{0, 1},     {1, 1},     {8192, 1},      {8193, 2},
               {16384, 2}, {20000, 3}, {1048576, 128}, {2 * 1048576 + 10, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Resetting the fixture for each case gives the probe counters and the host tree a fresh
    // start.
    TearDown();
    SetUp();
    prepare("f=src.bin\n", {{"src.bin", std::string(c.size, 'q')}});
    const std::vector<std::string> entries = run();
    EXPECT_EQ(probe.polls, c.passes);
    EXPECT_EQ(entries, std::vector<std::string>{"Copied C:\\GAMES\\X\\src.bin"});
    EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\src.bin")), std::string(c.size, 'q'));
  }
}

TEST_F(Transfer, ProgressShowsTheFractionReachedBeforeEachBlock) {
  // With s=16384 and a 16384-byte file read in two 8192-byte blocks, the first block goes from 0.0
  // to 0.5 and the second from 0.5 to 1.0. A declared size that is too small, zero or negative
  // caps the fraction at 1.0.
  const struct {
    const char* size_line;
    std::vector<std::pair<double, double>> ranges; // after the creation's (0, 0)
  } cases[] = {
      {"s=16384\n", {{0.0, 0.5}, {0.5, 1.0}}},
      {"s=100\n", {{0.0, 1.0}, {1.0, 1.0}}}, // declared smaller than written: stays full
      {"s=0\n", {{0.0, 1.0}, {1.0, 1.0}}},   // nothing declared: full from the first block
      {"s=-5\n", {{0.0, 1.0}, {1.0, 1.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size_line);
    TearDown();
    SetUp();
    prepare(std::string(c.size_line) + "f=src.bin\n", {{"src.bin", std::string(16384, 'p')}});
    run();
    // The probe records (0, 0) when the bar is created and (-1, -1) when it is destroyed; the
    // block ranges come in between.
    std::vector<std::pair<double, double>> expected{{0.0, 0.0}};
    expected.insert(expected.end(), c.ranges.begin(), c.ranges.end());
    expected.emplace_back(-1.0, -1.0); // destroyed
    EXPECT_EQ(probe.ranges, expected);
  }
}

TEST_F(Transfer, WithoutAProgressBarTheTransferGoesOnAfterErrProgress) {
  prepare("f=a.dat\n", {{"a.dat", "x"}});
  // When creating the bar fails, the error is shown once and no range is recorded, but the copy
  // still goes on.
  probe.progress_fails = true;
  EXPECT_EQ(run(), std::vector<std::string>{"Copied C:\\GAMES\\X\\a.dat"});
  EXPECT_EQ(probe.shown, std::vector<std::string>{"100,100 No progress bar"});
  EXPECT_TRUE(probe.ranges.empty());
}

TEST_F(Transfer, EscapeAnsweredNoGoesOnWithTheSameFile) {
  prepare("f=big.bin\nf=b.dat\n", {{"big.bin", std::string(20000, 'b')}, {"b.dat", "b"}});
  // Input poll 2 is the second of big.bin's three blocks. With the answer "no", the question is
  // asked once and the whole file is still written.
  probe.escape_at = 2;
  probe.answer_yes = false;
  EXPECT_EQ(run(), (std::vector<std::string>{"Copied C:\\GAMES\\X\\big.bin", "Copied C:\\GAMES\\X\\b.dat"}));
  EXPECT_EQ(probe.questions, 1);
  EXPECT_EQ(probe.shown.front(), "170,140 Cancel the installation?");
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\big.bin")), std::string(20000, 'b'));
  EXPECT_EQ(outcome, TransferOutcome::completed);
}

TEST_F(Transfer, EscapeAnsweredYesDeletesTheFileBeingWrittenAndStops) {
  prepare("f=a.dat\nf=big.bin\nf=b.dat\n",
          {{"a.dat", "a"}, {"big.bin", std::string(20000, 'b')}, {"b.dat", "b"}});
  // Poll 1 is a.dat's only block and poll 2 is big.bin's first block, so the escape comes before
  // the second block is written.
  probe.escape_at = 3; // the second block of big.bin
  // big.bin is logged as soon as it exists; the cancel deletes it.
  EXPECT_EQ(run(), (std::vector<std::string>{"Copied C:\\GAMES\\X\\a.dat", "Copied C:\\GAMES\\X\\big.bin"}));
  EXPECT_EQ(outcome, TransferOutcome::cancelled);
  EXPECT_FALSE(std::filesystem::exists(host("C:\\GAMES\\X\\big.bin")));
  EXPECT_FALSE(std::filesystem::exists(host("C:\\GAMES\\X\\b.dat")));
  EXPECT_EQ(probe.ranges.back(), std::make_pair(-1.0, -1.0));
  // Only a.dat's single byte and big.bin's first block were written before the cancel.
  EXPECT_EQ(transfer_bytes_written(), 1U + 8192U);
}

TEST_F(Transfer, BadLinesAreReportedAndSkipped) {
  // "f=a.dat " plus 250 characters is 258 characters, but "C:\GAMES\X\" adds 11 characters to the
  // 250, which makes the target path too long.
  const std::string long_name(250, 'n'); // the line fits, the target path does not
  const struct {
    std::string line;
    std::string message; // empty: none
    bool logged;         // "Copied" entry for the line's target
    std::string target;  // checked when logged
  } cases[] = {
      {"f=\"open name.dat copy.dat", "Error finding closing quote in 'open name.dat copy.dat'.\n", false, ""},
      {"f=a.dat \"open", "Error finding closing quote in 'open'.\n", false, ""},
      {"f=missing.dat here.dat", "ErrReadFile missing.dat here.dat", true, "here.dat"},
      {"f=a.dat NODIR\\a.dat", "ErrOpenWriteFile C:\\GAMES\\X\\NODIR\\a.dat", false, ""},
      {"f=a.dat ..\\..\\escaped.dat", "ErrOpenWriteFile C:\\GAMES\\X\\..\\..\\escaped.dat", false, ""},
      {"f=a.dat C:\\escaped.dat", "ErrOpenWriteFile C:\\GAMES\\X\\C:\\escaped.dat", false, ""},
      {"d=..\\OUTSIDE", "ErrCreateDir C:\\GAMES\\X\\..\\OUTSIDE", false, ""},
      {"f=a.dat " + long_name, "ErrOpenWriteFile C:\\GAMES\\X\\" + long_name, false, ""},
      {"d=" + long_name, "ErrCreateDir C:\\GAMES\\X\\" + long_name, false, ""},
      {"f=" + std::string(300, 'z'), "Line too long in the file list: 'f=" + std::string(257, 'z') + "'.\n",
       false, ""},
      {"f=", "ErrOpenWriteFile C:\\GAMES\\X\\", false, ""},
      {"f= \"\" \"\"", "ErrOpenWriteFile C:\\GAMES\\X\\", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    // Each bad line is followed by a good one, so each case also proves that the bad line is
    // skipped and the list goes on.
    prepare(c.line + "\nf=a.dat last.dat\n", {{"a.dat", "a"}});
    std::vector<std::string> expected;
    if (c.logged) {
      expected.push_back("Copied C:\\GAMES\\X\\" + c.target);
    }
    expected.emplace_back("Copied C:\\GAMES\\X\\last.dat"); // the next line still runs
    EXPECT_EQ(run(), expected);
    EXPECT_EQ(messages(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    if (c.logged) {
      // With a missing source, the target has already been created and logged when the read fails,
      // and it is left empty.
      EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\" + c.target)), "");
    }
    // Targets that climb out of the destination, or that name a drive, are never created outside
    // it.
    EXPECT_FALSE(std::filesystem::exists(host("C:\\escaped.dat")));
    EXPECT_FALSE(std::filesystem::exists(host("C:\\GAMES\\OUTSIDE")));
  }
}

TEST_F(Transfer, MissingListShowsErrFileListAndCopiesNothing) {
  // An empty List= and a list name that no file matches, after %os% is filled in, both end the
  // same way: one message, nothing copied, and an outcome still counted as completed.
  for (const std::string extra : {"[Full]\nList=\n", "[Full]\nList=NOSUCH%os%.LST\n"}) {
    SCOPED_TRACE(extra);
    TearDown();
    SetUp();
    prepare("f=a.dat\n", {{"a.dat", "a"}}, "C:\\GAMES\\X", extra);
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"No file list"});
    EXPECT_EQ(outcome, TransferOutcome::completed);
  }
}

TEST_F(Transfer, AnOverwrittenFileIsKeptAsideUntilTheInstallationCompletes) {
  prepare("f=a.dat old.txt\n", {{"a.dat", "new"}});
  write_host_file(host("C:\\GAMES\\X\\old.txt"), "previous");
  EXPECT_EQ(run(), std::vector<std::string>{"Copied C:\\GAMES\\X\\old.txt"});
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\old.txt")), "new");
  // Once the transfer completes, the kept copy of the old file is dropped, so nothing remains set
  // aside.
  EXPECT_EQ(kept_files_count(), 0);
  EXPECT_EQ(test_support::host_tree(host("C:\\GAMES\\X")).size(), 2U); // old.txt and uninst.log only
}

// A write that fails (here: the disk fills up in the middle of it) shows
// ErrWriteFile, leaves no partial file and no entry,
// and the next line goes on.
TEST_F(Transfer, AFailedWriteIsReportedAndNeverLogged) {
  prepare("f=big.bin\nf=a.dat\n", {{"big.bin", std::string(200000, 'w')}, {"a.dat", "a"}});
  write_host_file(host("C:\\GAMES\\X\\big.bin"), "previous");
  // The fault is armed on big.bin only, which already holds "previous"; it is cleared before the
  // log is closed, so later writes are not affected.
  os::fault_fail_write_after(0, "C:\\GAMES\\X\\big.bin");
  // The outcome is still completed: a failed write counts against its own line only.
  EXPECT_EQ(transfer_files(), TransferOutcome::completed);
  os::fault_clear();
  ulog_close();
  const std::vector<std::string> entries = log_entries(host("C:\\GAMES\\X\\uninst.log"));
  EXPECT_EQ(entries.back(), "Copied C:\\GAMES\\X\\a.dat");
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Copied C:\\GAMES\\X\\big.bin"), 0);
  ASSERT_EQ(messages().size(), 1U);
  EXPECT_TRUE(messages()[0].starts_with("ErrWriteFile ")) << messages()[0];
  EXPECT_TRUE(messages()[0].ends_with(" C:\\GAMES\\X\\big.bin")) << messages()[0];
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\X\\big.bin")), "previous"); // what it replaced is back
}

} // namespace
