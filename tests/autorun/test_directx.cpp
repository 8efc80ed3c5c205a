// The DirectX offer: the disc's setup library loaded through os/, the
// installed test for both versions, and every result of an installation
// as the menu reports it.

#include <gtest/gtest.h>

#include <fstream>

#include "autorun/directx.h"
#include "os/error.h"
#include "os/library.h"
#include "os/registry.h"
#include "support_autorun.h"
#include "support_screen.h"

namespace {

using namespace autorun_test;

// The library on the disc in D:\directx with its settings file.
void put_library(const MenuDisc& m, const std::string& settings) {
  // overwrite_existing lets a test put a real library back over one it replaced with junk.
  fs::create_directories(m.disc() / "directx");
  fs::copy_file(DISC_BIN_DIR "/dsetup.dll", m.disc() / "directx" / "dsetup.dll",
                fs::copy_options::overwrite_existing);
  // A fresh ofstream truncates, so each call replaces the whole settings file rather than adding
  // to it.
  std::ofstream(m.disc() / "directx" / "dsetup.txt") << settings;
}

// The extra lines land inside the same [InstallDX] section, after its four pictures.
std::string dx_ini(const std::string& more = "") {
  return "[InstallDX]\nButton=DXN.bmp,DXS.bmp,DXD.bmp,DXF.bmp\n" + more;
}

// A file that cannot be opened gives an empty string, so a missing calls.log reads as no call at
// all.
std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DirectXLibrary, BindsThroughTheMachineAndReportsWhatItsFileSays) {
  MenuDisc m;
  put_library(m, "version=0x00040005\nrevision=155\n");
  DirectXLibrary library;
  // The disc path is given in Windows form: D: is the MenuDisc's disc directory.
  ASSERT_TRUE(directx_bind("D:\\directx", library));
  ASSERT_NE(library.get_version, nullptr);
  // With version 0x00040005 and revision 155 in the file, only version 5 counts as installed; 4
  // and 6 do not.
  EXPECT_TRUE(directx_installed(5, library));
  EXPECT_FALSE(directx_installed(4, library));
  EXPECT_FALSE(directx_installed(6, library));
  struct Case {
    const char* settings;
    bool installed;
  };
  // Equality of the low words, not a minimum; a failing call is not installed.
  for (const Case c :
       {Case{"version=0x00040006\n", false}, Case{"version=0x00050005\n", true},
        Case{"revision=0x10009B\n", true}, Case{"revision=156\n", false}, Case{"getversion=fail\n", false}}) {
    // The library stays bound while its file changes, so each check asks it again; the revision
    // 0x10009B has low word 0x009B = 155 and matches, while 156 does not.
    std::ofstream(m.disc() / "directx" / "dsetup.txt") << c.settings;
    EXPECT_EQ(directx_installed(5, library), c.installed) << c.settings;
  }
  directx_unbind(library);
  // Unbinding clears the handle, so the same struct can be bound again below.
  EXPECT_EQ(library.library, nullptr);
  // No library, or a file that is not one.
  EXPECT_FALSE(directx_bind("D:\\nowhere", library));
  EXPECT_EQ(os::last_error(), os::Error::path_not_found);
  // Text written over the DLL makes the next bind fail with a format error instead of a missing
  // path.
  std::ofstream(m.disc() / "directx" / "dsetup.dll") << "not a library";
  EXPECT_FALSE(directx_bind("D:\\directx", library));
  EXPECT_EQ(os::last_error(), os::Error::bad_exe_format);
}

TEST(DirectXLibrary, VersionThreeReadsTheSystemFiles) {
  MenuDisc m;
  const fs::path system = fs::path(m.prefix().prefix()) / "drive_c" / "windows" / "system32";
  fs::create_directories(system);
  const char* files[] = {"ddraw.dll", "d3dim.dll", "dsound.dll", "dplayx.dll", "dinput.dll", "d3drgbxf.dll"};
  // Five files get (0x00040000 | minor, build) and d3drgbxf.dll gets (0x00040000 | minor,
  // last_build), so one call sets up a whole system directory.
  auto write_all = [&](std::uint32_t minor, std::uint32_t build, std::uint32_t last_build) {
    for (const char* f : files) {
      const bool last = std::string(f) == "d3drgbxf.dll";
      std::ofstream(system / f, std::ios::binary)
          << pe_with_version(0x00040000 | minor, last ? last_build : build);
    }
  };
  write_all(4, 68, 70);
  EXPECT_TRUE(directx3_installed("C:\\windows\\system32"));
  // An empty DirectXLibrary still gives true for version 3: that check reads the system files and
  // needs no bound library.
  EXPECT_TRUE(directx_installed(3, DirectXLibrary{}));
  write_all(4, 68, 69); // d3drgbxf.dll wants build 70
  EXPECT_FALSE(directx3_installed("C:\\windows\\system32"));
  write_all(5, 1, 1); // a later minor passes whatever the build
  EXPECT_TRUE(directx3_installed("C:\\windows\\system32"));
  write_all(3, 900, 900);
  EXPECT_FALSE(directx3_installed("C:\\windows\\system32"));
  write_all(4, 68, 70);
  // One missing file is enough to fail the check even with every version right.
  fs::remove(system / "dinput.dll");
  EXPECT_FALSE(directx3_installed("C:\\windows\\system32"));
}

class DirectXMenu : public ::testing::Test {
protected:
  MenuDisc m;
  // A host path in the prefix, usable both by the shot command and by expect_screen.
  std::string at(const char* name) const { return (fs::path(m.prefix().host_dir()) / name).string(); }
};

TEST_F(DirectXMenu, TheButtonIsEnabledOnlyWhenTheLibraryLoads) {
  m.members = standard_members(dx_ini("Directory=directx\n"));
  m.build();
  // The click at (30, 330) is inside Exit at (20, 324) and ends each run.
  RunResult r = m.run("shot " + at("without.png") + "\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  // Before installation Play is hidden and Uninstall disabled; the only difference between the two
  // shots is the last entry, InstallDX.
  expect_screen(at("without.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, DISABLED});
  put_library(m, "");
  r = m.run("shot " + at("with.png") + "\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(at("with.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, NORMAL});
}

TEST_F(DirectXMenu, EveryResultOfTheLibraryIsReported) {
  m.members = standard_members(dx_ini("Directory=directx\n"));
  m.build();
  // Each setup result is paired with the message key the menu must show; -99 and 7 fall outside
  // the known codes and both give DXUnknown.
  const std::pair<int, const char*> results[] = {{-1, "DXBadWindowsVersion"},
                                                 {-2, "DXSourceFileNotFound"},
                                                 {-3, "DXBadSourceSize"},
                                                 {-4, "DXBadSourceTime"},
                                                 {-5, "DXNoCopy"},
                                                 {-6, "DXOutOfDiskSpace"},
                                                 {-7, "DXCantFindInf"},
                                                 {-8, "DXCantFindDir"},
                                                 {-9, "DXInternal"},
                                                 {-10, "DXUnknown"},
                                                 {-11, "DXUnknownOS"},
                                                 {-12, "DXUserHitCancel"},
                                                 {-13, "DXNotPreinstalledOnNT"},
                                                 {-99, "DXUnknown"},
                                                 {7, "DXUnknown"}};
  for (const auto& [result, key] : results) {
    // log=calls.log makes the library record its calls, which shows it was really reached.
    put_library(m, "result=" + std::to_string(result) + "\nlog=calls.log\n");
    fs::remove(m.disc() / "directx" / "calls.log");
    // The answer is queued before the click at (30, 100), inside InstallDX at (20, 96), and is
    // taken by the confirmation box that click opens.
    const RunResult r = m.run("answer yes\nclick 30 100\nclick 30 330\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string shown =
        "DXCaption: DXConfirm\nDXCaption: " + std::string(key) + "\nDXCaption: DXIncomplete\n";
    EXPECT_NE(r.output.find(shown), std::string::npos) << result << ": " << r.output;
    EXPECT_NE(file_text(m.disc() / "directx" / "calls.log").find("DirectXSetupA window directx 0x10010018\n"),
              std::string::npos)
        << result;
  }
}

TEST_F(DirectXMenu, SuccessRestartAndDeclinedConfirmation) {
  m.members = standard_members(dx_ini("Directory=directx\n"));
  m.build();
  struct Case {
    int result;
    const char* answers;
    const char* shown;
    bool restart;
  };
  // Result 0 is success; result 1 asks to restart, and a second yes leads to the restart request
  // while a no adds a DXReboot box; a no to the confirmation stops before the library.
  const Case cases[] = {
      {0, "answer yes\n", "DXCaption: DXConfirm\nDXCaption: DXSuccess\n", false},
      {1, "answer yes\nanswer yes\n", "DXCaption: DXConfirm\nDXCaption: DXRestart\n", true},
      {1, "answer yes\nanswer no\n", "DXCaption: DXConfirm\nDXCaption: DXRestart\nDXCaption: DXReboot\n",
       false},
      {0, "answer no\n", "DXCaption: DXConfirm\n", false},
  };
  // The answers follow the click: the boxes it opens take them in order.
  for (const Case& c : cases) {
    put_library(m, "result=" + std::to_string(c.result) + "\nlog=calls.log\n");
    fs::remove(m.disc() / "directx" / "calls.log");
    const RunResult r = m.run("click 30 100\n" + std::string(c.answers) + "click 30 330\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    // No case here is a failure, so the incomplete message must never appear.
    EXPECT_EQ(r.output.find("DXIncomplete"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("asked to restart") != std::string::npos, c.restart) << r.output;
    const bool called =
        file_text(m.disc() / "directx" / "calls.log").find("DirectXSetupA") != std::string::npos;
    // The library is called exactly when the confirmation was answered yes.
    EXPECT_EQ(called, std::string(c.answers) != "answer no\n") << r.output;
  }
}

TEST_F(DirectXMenu, InstallOffersDirectXFirstWhenItIsMissing) {
  m.members = standard_members(dx_ini("Directory=directx\n"));
  m.build();
  // Version 6 is not version 5: not installed, so Install asks first.
  put_library(m, "version=0x00040006\nlog=calls.log\n");
  // Two Install clicks: the first question is cancelled and nothing runs; the second is answered
  // no and setup runs, which leaves the game installed.
  RunResult r = m.run("answer cancel\nclick 30 30\nanswer no\nclick 30 30\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("DxTitle: DxQuestion\nDxTitle: DxQuestion\n"), std::string::npos) << r.output;
  // Cancel: nothing; No: setup runs.
  EXPECT_EQ(m.log(), "setup cwd=D:\\ args=\n");
  // Yes: DirectX installs instead of the game (on a machine where the
  // game is not installed again).
  os::reg_reset();
  os::RegKey key;
  ASSERT_EQ(os::reg_open_key(os::reg_root(os::Hive::local_machine),
                             "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe", key),
            os::Error::none);
  // Removing Path from the game's App Paths key makes the menu see the game as not installed
  // again, so (30, 30) is Install once more.
  ASSERT_EQ(os::reg_delete_value(key, "Path"), os::Error::none);
  r = m.run("click 30 30\nanswer yes\nanswer yes\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("DxTitle: DxQuestion\nDXCaption: DXConfirm\nDXCaption: DXSuccess\n"),
            std::string::npos)
      << r.output;
  // The log still holds only the setup line from the first run: taking DirectX meant setup did not
  // start.
  EXPECT_EQ(m.log(), "setup cwd=D:\\ args=\n");
}

TEST_F(DirectXMenu, AnInstalledDirectXIsNotOffered) {
  m.members = standard_members(dx_ini("Directory=directx\n"));
  m.build();
  put_library(m, "version=0x00040005\nrevision=155\n");
  // The first click starts setup at once, with no DirectX question.
  const RunResult r = m.run("click 30 30\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("DxQuestion"), std::string::npos) << r.output;
  EXPECT_EQ(m.log(), "setup cwd=D:\\ args=\n");
}

TEST_F(DirectXMenu, RunIsStartedInItsDirectoryButTheLibraryDecidesAvailability) {
  m.members = standard_members(dx_ini("Directory=directx\nRun=directx\\dxsetup.exe /silent\n"));
  m.build();
  // The library is present and logging, so calls.log would show DirectXSetupA had Run not taken
  // its place.
  put_library(m, "log=calls.log\n");
  fs::copy_file(m.disc() / "setup.exe", m.disc() / "directx" / "dxsetup.exe");
  RunResult r = m.run("answer yes\nclick 30 100\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  // log_lines waits for the line; the program starts in D:\directx, the directory of its Run path,
  // with /silent as its arguments.
  EXPECT_EQ(m.log_lines(1), "dxsetup cwd=D:\\directx args=/silent\n");
  EXPECT_EQ(file_text(m.disc() / "directx" / "calls.log").find("DirectXSetupA"), std::string::npos);
  // Without the library the button is disabled even though Run exists.
  fs::remove(m.disc() / "directx" / "dsetup.dll");
  r = m.run("shot " + at("no_library.png") + "\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  // Once dsetup.dll is gone the InstallDX button is disabled, Run entry or not.
  expect_screen(at("no_library.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, DISABLED});
}

TEST_F(DirectXMenu, RunWithoutDirectoryNeedsNoLibrary) {
  // Without Directory no library is looked for, and the button is enabled by Run alone.
  m.members = standard_members(dx_ini("Run=dxsetup.exe\n"));
  m.build();
  fs::copy_file(m.disc() / "setup.exe", m.disc() / "dxsetup.exe");
  const RunResult r = m.run("shot " + at("run_only.png") + "\nanswer yes\nclick 30 100\nclick 30 330\n");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(at("run_only.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, NORMAL});
  // Run has no directory part, so the program starts in the disc root.
  EXPECT_EQ(m.log_lines(1), "dxsetup cwd=D:\\ args=\n");
}

TEST_F(DirectXMenu, WindowsVersionsBeforeInstallingDirectX) {
  m.members = standard_members(dx_ini("Directory=directx\n"));
  m.build();
  put_library(m, "log=calls.log\n");
  struct Case {
    const char* version;
    const char* shown;
    bool called;
  };
  // NT 3.51 and NT 4.0 each get their own box and never reach the library; Windows 2000 and 98
  // confirm and install.
  for (const Case c :
       {Case{"nt351", "DxTitle: DXNTTooOld\n", false}, Case{"nt40", "DxTitle: DXNTInfo\n", false},
        Case{"win2k", "DXCaption: DXConfirm\nDXCaption: DXSuccess\n", true},
        Case{"win98", "DXCaption: DXConfirm\nDXCaption: DXSuccess\n", true}}) {
    // The setting stays on m, so each case sets its own version before running.
    m.set_windows(c.version);
    fs::remove(m.disc() / "directx" / "calls.log");
    const RunResult r = m.run("answer yes\nclick 30 100\nclick 30 330\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.version << ": " << r.output;
    EXPECT_EQ(file_text(m.disc() / "directx" / "calls.log").find("DirectXSetupA") != std::string::npos,
              c.called)
        << c.version;
  }
}

} // namespace
