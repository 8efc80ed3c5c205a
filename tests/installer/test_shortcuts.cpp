// Start-menu shortcuts: the Programs folder, the link files and what the
// uninstall log records of them.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/shortcuts.h"
#include "installer/state.h"
#include "installer/support_transfer.h"
#include "installer/uninstall_log.h"
#include "os/file.h"
#include "os/path.h"
#include "os/shell.h"
#include "os/shell_link.h"

namespace {

namespace fs = std::filesystem;
using test_support::log_entries;
using test_support::TransferTest;
using test_support::write_host_file;

// Adds helpers for the Programs folder, for uninstall-log entries and for reading the link files
// back.
class Shortcuts : public TransferTest {
protected:
  // get_programs_folder writes into a fixed buffer and returns 1 on success.
  std::string programs() {
    std::array<char, os::MAX_PATH_LEN> folder{};
    EXPECT_EQ(get_programs_folder(folder), 1);
    return folder.data();
  }
  std::vector<std::string> entries() {
    // The log is closed before the host file is read. The first two entries, which prepare logged
    // for the destination's directories, are dropped.
    ulog_close();
    std::vector<std::string> all = log_entries(host("C:\\GAMES\\X\\uninst.log"));
    all.erase(all.begin(), all.begin() + 2); // the destination's directories
    return all;
  }
  // Reads a link file back and names the path if it cannot be loaded.
  os::ShellLink link(const std::string& win_path) {
    os::ShellLink read;
    EXPECT_TRUE(os::shell_link_load(win_path, read)) << win_path;
    return read;
  }
};

// The folder matches the one the shell reports. An 8-character buffer is too small for it, so the
// call returns 0.
TEST_F(Shortcuts, TheProgramsFolderAsTheShellNamesIt) {
  std::string expected;
  ASSERT_EQ(os::shell_programs_folder(expected), 0);
  EXPECT_EQ(programs(), expected);
  std::array<char, 8> small{};
  EXPECT_EQ(get_programs_folder(small), 0);
}

// Each flag maps to its show command, and with both flags set, maximized wins. The icon index is
// kept in the link.
TEST_F(Shortcuts, LinkFilesCarryTitleTargetDirectoryIconAndShowCommand) {
  prepare("", {});
  write_host_file(host("C:\\GAMES\\X\\game.exe"), "MZ");
  const struct {
    std::uint32_t flags;
    std::uint32_t show;
  } cases[] = {{0, os::LINK_SHOW_NORMAL},
               {SHORTCUT_SHOW_MINIMIZED, os::LINK_SHOW_MINIMIZED},
               {SHORTCUT_SHOW_MAXIMIZED, os::LINK_SHOW_MAXIMIZED},
               {SHORTCUT_SHOW_MINIMIZED | SHORTCUT_SHOW_MAXIMIZED, os::LINK_SHOW_MAXIMIZED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_EQ(shortcut_create_link("C:\\GAMES", "Play", "C:\\GAMES\\X\\game.exe", "C:\\GAMES\\X",
                                   "C:\\GAMES\\X\\game.exe", 2, c.flags),
              1);
    const os::ShellLink read = link("C:\\GAMES\\Play.lnk");
    EXPECT_EQ(read.description, "Play");
    EXPECT_EQ(read.target, "C:\\GAMES\\X\\game.exe");
    EXPECT_EQ(read.working_dir, "C:\\GAMES\\X");
    EXPECT_EQ(read.icon_path, "C:\\GAMES\\X\\game.exe");
    EXPECT_EQ(read.icon_index, 2);
    EXPECT_EQ(read.show_command, c.show);
  }
  // Without a folder the link goes into the Programs folder.
  ASSERT_EQ(shortcut_create_link(nullptr, "Top", "C:\\GAMES\\X\\game.exe", "C:\\GAMES\\X", nullptr, 0, 0), 1);
  EXPECT_EQ(link(programs() + "\\Top.lnk").target, "C:\\GAMES\\X\\game.exe");
  EXPECT_EQ(
      shortcut_create_link("C:\\NOWHERE", "Play", "C:\\GAMES\\X\\game.exe", "C:\\GAMES\\X", nullptr, 0, 0),
      0);
}

// The return is 2 here, matching the two links made. The new folder is logged first, then each
// shortcut in the order it was made. The readme target is resolved under the destination, and its
// working directory is the readme's own directory.
TEST_F(Shortcuts, TheThreeShortcutsInOrderWithTheirFolderLoggedWhenNew) {
  prepare("", {}, "C:\\GAMES\\X",
          "[Shortcuts]\nFolder=Duskfen\nProductTitle=Duskfen\nProductExe=game.exe\nReadme=Read Me\n"
          "ReadmeFile=DOCS\\readme.txt\nEreg=Register\nEregExe=\n");
  write_host_file(host("C:\\GAMES\\X\\game.exe"), "MZ");
  write_host_file(host("C:\\GAMES\\X\\DOCS\\readme.txt"), "text");
  EXPECT_EQ(create_start_menu_shortcuts(), 2);
  const std::string folder = programs() + "\\Duskfen";
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"MadeDir " + folder, "MadeShortcut " + folder + "\\Duskfen.lnk",
                                      "MadeShortcut " + folder + "\\Read Me.lnk"}));
  EXPECT_EQ(link(folder + "\\Duskfen.lnk").working_dir, "C:\\GAMES\\X");
  const os::ShellLink readme = link(folder + "\\Read Me.lnk");
  EXPECT_EQ(readme.target, "C:\\GAMES\\X\\DOCS\\readme.txt");
  EXPECT_EQ(readme.working_dir, "C:\\GAMES\\X\\DOCS"); // the readme's own directory
  // The registration program has no program key: no link to the directory.
  EXPECT_FALSE(os::path_exists(folder + "\\Register.lnk"));
}

// A folder that already exists is not logged. Without game.exe no shortcut is made and 0 is
// returned. A destination with a trailing backslash still gives the target
// "C:\\GAMES\\X\\game.exe".
TEST_F(Shortcuts, AnExistingFolderIsNotLoggedAndAMissingTargetMakesNoShortcut) {
  prepare("", {}, "C:\\GAMES\\X", "[Shortcuts]\nFolder=Mine\nProductTitle=Play\nProductExe=game.exe\n");
  ASSERT_EQ(os::dir_create(programs() + "\\Mine"), 0);
  EXPECT_EQ(create_program_shortcut("Mine", "C:\\GAMES\\X", "ProductExe", "ProductTitle"), 0); // no game.exe
  write_host_file(host("C:\\GAMES\\X\\game.exe"), "MZ");
  EXPECT_EQ(create_program_shortcut("Mine", "C:\\GAMES\\X\\", "ProductExe", "ProductTitle"), 1);
  EXPECT_EQ(link(programs() + "\\Mine\\Play.lnk").target, "C:\\GAMES\\X\\game.exe");
  EXPECT_EQ(entries(), std::vector<std::string>{"MadeShortcut " + programs() + "\\Mine\\Play.lnk"});
}

// Only the last folder level may be new: when "Acme" is missing, nothing is created under it, 0 is
// returned and nothing is logged.
TEST_F(Shortcuts, AFolderOfTwoLevelsWhoseFirstIsMissingMakesNoShortcut) {
  prepare("", {}, "C:\\GAMES\\X", "[Shortcuts]\nProductTitle=Play\nProductExe=game.exe\n");
  write_host_file(host("C:\\GAMES\\X\\game.exe"), "MZ");
  EXPECT_EQ(create_program_shortcut("Acme\\Duskfen", "C:\\GAMES\\X", "ProductExe", "ProductTitle"), 0);
  EXPECT_FALSE(os::path_exists(programs() + "\\Acme"));
  EXPECT_TRUE(entries().empty());
}

} // namespace
