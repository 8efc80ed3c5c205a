// Whole installations through the installer's steps, in a temporary
// prefix: the panel's Next, the transfer, the registry entries, the
// shortcuts, the uninstaller and the log, checked file by file, key by key
// and line by line; and a cancel at every block of a list, each rolled back
// to the destination as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installer/drives.h"
#include "installer/front_end.h"
#include "installer/installing.h"
#include "installer/state.h"
#include "installer/support_transfer.h"
#include "installer/transfer.h"
#include "installer/uninstall_log.h"
#include "os/path.h"
#include "os/registry.h"
#include "os/shell.h"
#include "os/shell_link.h"

namespace {

namespace fs = std::filesystem;
using test_support::crlf_lines;
using test_support::host_tree;
using test_support::log_entries;
using test_support::messages;
using test_support::probe;
using test_support::read_host_file;
using test_support::TransferTest;
using test_support::write_host_file;

// Free-space probe for the drive lists: 2,000,000,000 bytes for drive number 3 (the C: row the
// tests select), none for any other drive, and success on every call.
int plenty_on_c(int drive_number, std::uint32_t& bytes) {
  bytes = drive_number == 3 ? 2000000000U : 0U;
  return 1;
}

// From these settings the installer makes the SOFTWARE\Quillvane\Duskfen\1.0 keys, an App Paths
// entry for game.exe, an Uninstall entry and a Duskfen folder with two shortcuts, as the log check
// below lists.
const std::string game_settings =
    "[Registry Settings]\nTitle=Duskfen\nCompany=Quillvane\nExecutable=game.exe\n"
    "Version=1.0\n"
    "[Shortcuts]\nFolder=Duskfen\nProductTitle=Duskfen\nProductExe=game.exe\n"
    "Readme=Readme\nReadmeFile=readme.txt\n";

class InstallFlow : public TransferTest {
protected:
  void SetUp() override {
    TransferTest::SetUp();
    // Without room on C: the C: row could not be chosen as the destination.
    drive_set_free_probe(plenty_on_c);
    // What every Windows machine has.
    os::RegKey key;
    bool created = false;
    // The installer adds App Paths and Uninstall below this key; because it already exists, the
    // log lists only the keys beneath it as added.
    ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::local_machine),
                                 "Software\\Microsoft\\Windows\\CurrentVersion", key, created),
              os::Error::none);
  }
  // The disc, the settings and the drive lists; the log is not open yet.
  void disc(const std::string& list, const std::map<std::string, std::string>& sources) {
    // The disc also carries QVUNINST.EXE, which the installer copies next to the Windows files.
    prepare(list, sources, "C:\\unused", game_settings, {{"QVUNINST.EXE", uninstaller}});
    ulog_close(); // the panel opens the log itself
    // The directory that prepare created is removed so the only destination on C: is the one typed
    // on the panel.
    fs::remove_all(host("C:\\unused"));
    ASSERT_EQ(build_drive_lists(), 1);
  }
  // Next on the panel with the C: row selected, then the installing
  // sequence. The result of the screen.
  int install(const std::string& edit_text) {
    // The panel must accept the edit text before the installing sequence runs.
    EXPECT_EQ(choose_destination({-1, 1, 0, edit_text}), 1);
    const InstallingResult result = installing_run();
    // Checked for a finished run and a cancelled one alike.
    EXPECT_EQ(result.not_removed, 0);
    // Whether the run finished or was cancelled, the cursor must be visible again afterwards.
    EXPECT_FALSE(front_end().cursor_is_hidden());
    return installing_screen_result(result);
  }
  // Returns "<missing>" when the key cannot be opened or the value cannot be read, so a failed
  // comparison shows that instead of an empty string.
  std::string value_of(const std::string& key_path, const std::string& name) {
    os::RegKey key;
    std::string value;
    if (os::reg_open_key(os::reg_root(os::Hive::local_machine), key_path, key) != os::Error::none ||
        os::reg_query_string(key, name, value) != os::Error::none) {
      return "<missing>";
    }
    return value;
  }

  const std::string uninstaller = "MZ uninstaller";
};

TEST_F(InstallFlow, ACompleteInstallation) {
  const std::map<std::string, std::string> sources{
      {"game.exe", std::string(10000, 'g')},
      {"readme.txt", "Read me.\r\n"},
      {"DATA\\level one.dat", "level"},
      {"DATA\\maps.pak", std::string(20000, 'm')},
  };
  // The declared size s=30015 is the sum of the sources, 10000 + 10 + 5 + 20000, and it matches
  // transfer_bytes_written below; the quoted source with a blank is installed under another name.
  disc("s=30015\nd=DATA\nd=DATA\\MAPS\nf=game.exe\nf=readme.txt\nf=\"DATA\\level one.dat\" DATA\\level1.dat\n"
       "f=DATA\\maps.pak DATA\\MAPS\\maps.pak\n",
       sources);
  // Only the path is typed; the drive comes from the selected row, giving C:\GAMES\DUSKFEN.
  ASSERT_EQ(install("\\GAMES\\DUSKFEN"), SCREEN_GO_ON);
  EXPECT_EQ(installer.dest_dir, "C:\\GAMES\\DUSKFEN");
  // The streamed message is evaluated only when the check fails, that is when the list holds at
  // least one message.
  EXPECT_TRUE(messages().empty()) << messages().front();

  // Files.
  const std::map<std::string, std::string> installed{
      {"game.exe", sources.at("game.exe")},
      {"readme.txt", sources.at("readme.txt")},
      {"DATA", "<dir>"},
      {"DATA/level1.dat", "level"},
      {"DATA/MAPS", "<dir>"},
      {"DATA/MAPS/maps.pak", sources.at("DATA\\maps.pak")},
  };
  // host_tree maps relative paths to contents or "<dir>"; the log is taken out here because its
  // lines are checked on their own below.
  std::map<std::string, std::string> tree = host_tree(host("C:\\GAMES\\DUSKFEN"));
  ASSERT_EQ(tree.count("uninst.log"), 1U);
  tree.erase("uninst.log");
  EXPECT_EQ(tree, installed);
  EXPECT_EQ(read_host_file(host("C:\\windows\\qvuninst.exe")), uninstaller);
  // The log is written in the destination, not at the root of C:.
  EXPECT_FALSE(fs::exists(host("C:\\uninst.log")));
  EXPECT_EQ(transfer_bytes_written(), 30015U);

  // The log.
  std::string programs;
  ASSERT_EQ(os::shell_programs_folder(programs), 0);
  const std::string folder = programs + "\\Duskfen";
  const std::string keys = "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\";
  const std::string current = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  const std::string log = host("C:\\GAMES\\DUSKFEN\\uninst.log");
  // The seventh line of the CRLF log names the program.
  EXPECT_EQ(crlf_lines(log)[6], "Program: Duskfen");
  // Directories are logged outermost first, C:\GAMES included since it did not exist, then the
  // files in list order, then each registry key level, then the shortcut folder and its links.
  EXPECT_EQ(log_entries(log), (std::vector<std::string>{
                                  "MadeDir C:\\GAMES",
                                  "MadeDir C:\\GAMES\\DUSKFEN",
                                  "MadeDir C:\\GAMES\\DUSKFEN\\DATA",
                                  "MadeDir C:\\GAMES\\DUSKFEN\\DATA\\MAPS",
                                  "Copied C:\\GAMES\\DUSKFEN\\game.exe",
                                  "Copied C:\\GAMES\\DUSKFEN\\readme.txt",
                                  "Copied C:\\GAMES\\DUSKFEN\\DATA\\level1.dat",
                                  "Copied C:\\GAMES\\DUSKFEN\\DATA\\MAPS\\maps.pak",
                                  keys + "SOFTWARE\\Quillvane",
                                  keys + "SOFTWARE\\Quillvane\\Duskfen",
                                  keys + "SOFTWARE\\Quillvane\\Duskfen\\1.0",
                                  keys + current + "App Paths",
                                  keys + current + "App Paths\\game.exe",
                                  keys + current + "Uninstall",
                                  keys + current + "Uninstall\\Duskfen",
                                  "MadeDir " + folder,
                                  "MadeShortcut " + folder + "\\Duskfen.lnk",
                                  "MadeShortcut " + folder + "\\Readme.lnk",
                              }));

  // The registry, as read back from the files.
  os::reg_reset();
  // The empty name reads the key's default value.
  EXPECT_EQ(value_of(current + "App Paths\\game.exe", ""), "C:\\GAMES\\DUSKFEN\\game.exe");
  EXPECT_EQ(value_of(current + "App Paths\\game.exe", "Path"), "C:\\GAMES\\DUSKFEN");
  EXPECT_EQ(value_of(current + "Uninstall\\Duskfen", "DisplayName"), "Duskfen");
  // The uninstaller is called with -f followed directly by the log path, without a blank.
  EXPECT_EQ(value_of(current + "Uninstall\\Duskfen", "UninstallString"),
            "C:\\windows\\qvuninst.exe -fC:\\GAMES\\DUSKFEN\\uninst.log");
  // The hive file in the prefix uses the Wine text format, which doubles every backslash in key
  // names and values.
  const std::string system_reg = read_host_file(prefix() + "/system.reg");
  EXPECT_TRUE(system_reg.starts_with("WINE REGISTRY Version 2\n"));
  EXPECT_NE(system_reg.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\game.exe]"),
            std::string::npos);
  EXPECT_NE(system_reg.find("@=\"C:\\\\GAMES\\\\DUSKFEN\\\\game.exe\""), std::string::npos);
  EXPECT_NE(system_reg.find("[Software\\\\Quillvane\\\\Duskfen\\\\1.0]"), std::string::npos);

  // The shortcuts resolve to the installed files.
  for (const auto& [title, file] : {std::pair{"Duskfen", "game.exe"}, std::pair{"Readme", "readme.txt"}}) {
    SCOPED_TRACE(title);
    os::ShellLink link;
    ASSERT_TRUE(os::shell_link_load(folder + "\\" + title + ".lnk", link));
    EXPECT_EQ(link.target, std::string("C:\\GAMES\\DUSKFEN\\") + file);
    EXPECT_EQ(link.working_dir, "C:\\GAMES\\DUSKFEN");
    // The link holds Windows paths; mapping the target to the host lets the test compare the file
    // it points to with what was installed.
    const std::optional<std::string> target = os::path_to_host(link.target);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(read_host_file(*target), installed.at(file));
  }
}

TEST_F(InstallFlow, ACancelAtEveryBlockRollsBackToTheDestinationAsItWas) {
  // old.txt is overwritten by two.bin and theirs.dat is not touched, so a rollback must bring back
  // "previous" and keep the unrelated file.
  write_host_file(host("C:\\GAMES\\old.txt"), "previous");
  write_host_file(host("C:\\GAMES\\keep\\theirs.dat"), "theirs");
  // Five blocks: one for the empty file, three for two.bin, one for c.dat.
  disc("d=DATA\nd=DATA\\SUB\nf=empty.dat DATA\\empty.dat\nf=two.bin old.txt\nf=c.dat DATA\\SUB\\c.dat\n",
       {{"empty.dat", ""}, {"two.bin", std::string(2 * 8192 + 5, 't')}, {"c.dat", std::string(100, 'c')}});
  // A snapshot of the whole drive before any installation; every cancelled pass must end equal to
  // it.
  const std::map<std::string, std::string> before = host_tree(prefix() + "/drive_c");

  // Without a cancel the list takes five passes of the input loop.
  ASSERT_EQ(install("\\GAMES"), SCREEN_GO_ON);
  EXPECT_EQ(probe.polls, 5);
  // The cursor is hidden while the files are copied, and shown again after.
  EXPECT_EQ(probe.polls_with_cursor_hidden, 5);
  // The finished installation replaced the old file with the contents of two.bin.
  EXPECT_EQ(read_host_file(host("C:\\GAMES\\old.txt")), std::string(2 * 8192 + 5, 't'));
  // Undo that installation by hand, then cancel at each block in turn.
  fs::remove_all(host("C:\\GAMES\\DATA"));
  fs::remove(host("C:\\GAMES\\uninst.log"));
  write_host_file(host("C:\\GAMES\\old.txt"), "previous");
  std::string programs;
  ASSERT_EQ(os::shell_programs_folder(programs), 0);
  fs::remove_all(*os::path_to_host(programs + "\\Duskfen"));
  fs::remove(host("C:\\windows\\qvuninst.exe"));
  ASSERT_EQ(host_tree(prefix() + "/drive_c"), before);

  for (int block = 1; block <= 5; ++block) {
    SCOPED_TRACE(block);
    // Installs the probe afresh, so its counters start from zero for this pass.
    test_support::install_probe();
    // The escape is seen at poll number `block`, so pass 5 cancels at the last block, after every
    // file has been copied.
    probe.escape_at = block;
    // A cancel ends the screen with SCREEN_QUIT instead of SCREEN_GO_ON.
    EXPECT_EQ(install("\\GAMES"), SCREEN_QUIT);
    EXPECT_EQ(probe.polls, block);
    EXPECT_EQ(probe.polls_with_cursor_hidden, block);
    // Made directories, copied files and the log are gone and the overwritten old.txt holds
    // "previous" again.
    EXPECT_EQ(host_tree(prefix() + "/drive_c"), before);
    // A cancel is not reported as a failure message.
    EXPECT_TRUE(messages().empty());
  }
}

} // namespace
