// The menu run headless on a small database: what it shows before and after
// an installation, its buttons' looks under the mouse and the keyboard, the
// programs its buttons start and the messages of its failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "os/mutex.h"
#include "os/registry.h"
#include "support_autorun.h"
#include "support_screen.h"

namespace {

using namespace autorun_test;

// The key whose Path value marks the game as installed and names its directory.
constexpr const char* APP_PATH = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe";

// The screenshot lands in the prefix's host directory, where both the script and expect_screen
// reach it.
std::string shot(const MenuDisc& m, const char* name) {
  return (fs::path(m.prefix().host_dir()) / name).string();
}

// Ends the run through the Exit button.
constexpr const char* CLICK_EXIT = "click 30 330\n";

class Menu : public ::testing::Test {
protected:
  void build(const std::string& extra_ini = "") {
    m.members = standard_members(extra_ini);
    m.build();
  }
  RunResult run(const std::string& script, const std::string& options = "") { return m.run(script, options); }
  std::string at(const char* name) { return shot(m, name); }
  // The key is created if it is missing, and setting Path makes the next run see the game as
  // installed at `path`.
  void installed_at(const char* path) {
    os::RegKey key;
    bool created = false;
    ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::local_machine), APP_PATH, key, created),
              os::Error::none);
    ASSERT_EQ(os::reg_set_string(key, "Path", path), os::Error::none);
  }
  MenuDisc m;
};

TEST_F(Menu, BeforeInstallationInstallIsShownWherePlayWouldBe) {
  build();
  const RunResult r = run("shot " + at("before.png") + "\n" + CLICK_EXIT);
  ASSERT_EQ(r.status, 0) << r.output;
  // The standard fixture has no [InstallDX] section, so that button stays hidden.
  expect_screen(at("before.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
  // No Sound entry is configured, so no sound may be reported.
  EXPECT_EQ(r.output.find("sound"), std::string::npos) << r.output;
}

TEST_F(Menu, LooksFollowTheMouseAndTheKeyboardFocus) {
  build();
  const RunResult r =
      run("move 30 30\npress\nshot " + at("held.png") + "\nmove 200 200\nshot " + at("dragged.png") +
          "\nrelease\nshot " + at("focused.png") + "\nkey Tab\nshot " + at("tab.png") + "\nkey Down\nshot " +
          at("down.png") + "\nkey Shift+Tab\nkey Shift+Tab\nshot " + at("back.png") + "\nhold Space\nshot " +
          at("space.png") + "\nkey Alt+F4\n");
  ASSERT_EQ(r.status, 0) << r.output;
  // Held over Install: selected; dragged off it: its focus look, and the
  // release away from it starts nothing.
  expect_screen(at("held.png"), {SELECTED, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
  expect_screen(at("dragged.png"), {FOCUS, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
  expect_screen(at("focused.png"), {FOCUS, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
  // Tab skips the hidden Play and the disabled Uninstall.
  expect_screen(at("tab.png"), {NORMAL, HIDDEN, DISABLED, FOCUS, NORMAL, HIDDEN});
  expect_screen(at("down.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, FOCUS, HIDDEN});
  expect_screen(at("back.png"), {FOCUS, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
  expect_screen(at("space.png"), {SELECTED, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
  // Nothing was started: the release away from Install, the key presses and Alt+F4 run no program.
  EXPECT_EQ(m.log(), "");
}

TEST_F(Menu, InstallRunsSetupWaitsAndShowsPlayThenPlayStartsTheGameInItsDirectory) {
  build("[Play]\nEreg=ereg.exe\n");
  // The first click runs setup and waits for it; the second click at the same place then hits
  // Play, which has taken Install's place.
  const RunResult r = run("click 30 30\nshot " + at("after.png") + "\nclick 30 30\n");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(at("after.png"), {HIDDEN, NORMAL, NORMAL, NORMAL, NORMAL, HIDDEN});
  // Ereg runs before the game, and both start in C:\GAME, the directory the installation
  // registered; log_lines waits for the three lines.
  EXPECT_EQ(m.log_lines(3), "setup cwd=D:\\ args=\n"
                            "ereg cwd=C:\\GAME args=\n"
                            "game cwd=C:\\GAME args=\n");
}

TEST_F(Menu, UninstallRunsTheRegisteredUninstallerAndTheMenuComesBackUninstalled) {
  build();
  // (30, 255) lies inside Uninstall at (20, 248), which setup has just enabled.
  RunResult r = run("click 30 30\nclick 30 255\n");
  ASSERT_EQ(r.status, 0) << r.output;
  // The uninstaller's arguments come from the log path under the game directory.
  EXPECT_EQ(m.log_lines(2), "setup cwd=D:\\ args=\nqvuninst cwd=D:\\ args=-fC:\\GAME\\uninst.log\n");
  r = run("shot " + at("again.png") + "\n" + CLICK_EXIT);
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(at("again.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
}

TEST_F(Menu, AGameThatDoesNotStartIsReportedTwiceAndTheMenuStays) {
  build();
  // C:\NOWHERE makes the installed game's directory a place with no game.exe.
  installed_at("C:\\NOWHERE");
  const RunResult r = run("click 30 30\nshot " + at("still.png") + "\n" + CLICK_EXIT);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::size_t first = r.output.find("ErrTitle: cannot start game.exe\n");
  const std::size_t second = r.output.find("ErrTitle: ErrRegPath\n");
  ASSERT_NE(first, std::string::npos) << r.output;
  ASSERT_NE(second, std::string::npos) << r.output;
  // Both boxes appear: first the failure to start, then ErrRegPath.
  EXPECT_LT(first, second);
  // Play was clicked: it has the focus.
  expect_screen(at("still.png"), {HIDDEN, FOCUS, NORMAL, NORMAL, NORMAL, HIDDEN});
}

TEST_F(Menu, FailedStartsNameTheProgramAndItsExtension) {
  // Install's Run names game.exe, which is not on the disc, and Uninstall gets a single picture.
  build("[Install]\nRun=game.exe -x\n[Uninstall]\nButton=UNINN.bmp\n");
  // An Uninstall entry naming a program that is not there.
  os::RegKey key;
  bool created = false;
  ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::local_machine),
                               "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Duskfen Test", key,
                               created),
            os::Error::none);
  // An Uninstall entry naming a program that does not exist.
  ASSERT_EQ(os::reg_set_string(key, "UninstallString", "C:\\windows\\gone.exe -f"), os::Error::none);
  RunResult r = run("click 30 30\nshot " + at("one_look.png") + "\n" + CLICK_EXIT);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ErrTitle: cannot start game.exe\n"), std::string::npos) << r.output;
  // One picture named: the disabled Uninstall shows its normal look.
  expect_screen(at("one_look.png"), {FOCUS, HIDDEN, NORMAL, NORMAL, NORMAL, HIDDEN});
  // Marking the game as installed enables Uninstall, so the click below reaches the missing
  // uninstaller.
  installed_at("C:\\GAME");
  r = run("click 30 255\n" + std::string(CLICK_EXIT));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::size_t first = r.output.find("ErrTitle: cannot start gone.exe\n");
  ASSERT_NE(first, std::string::npos) << r.output;
  // ErrRegUninstall is searched for after the first message, so it must come second.
  EXPECT_NE(r.output.find("ErrTitle: ErrRegUninstall\n", first), std::string::npos) << r.output;
}

TEST_F(Menu, ReadmeAndExtraStartWithoutClosingTheMenu) {
  build("[ViewReadme]\nViewer=viewer.exe\n[Extra]\nRun=tools\\extra.exe -q\nX=150\nY=20\nButton=READN.bmp\n");
  fs::create_directories(m.disc() / "tools");
  fs::copy_file(m.disc() / "setup.exe", m.disc() / "viewer.exe");
  fs::copy_file(m.disc() / "setup.exe", m.disc() / "tools" / "extra.exe");
  // (30, 180) hits ViewReadme at (20, 172) and (160, 30) hits Extra at (150, 20).
  const RunResult r = run("click 30 180\nclick 160 30\n" + std::string(CLICK_EXIT));
  ASSERT_EQ(r.status, 0) << r.output;
  // Neither is waited for: they may write in either order, and after the
  // menu has ended.
  const std::string log = m.log_lines(2);
  EXPECT_NE(log.find("viewer cwd=D:\\ args=readme.txt\n"), std::string::npos) << log;
  // Extra starts in D:\tools, the directory of its Run path, while the viewer gets readme.txt in
  // the disc root.
  EXPECT_NE(log.find("extra cwd=D:\\tools args=-q\n"), std::string::npos) << log;
}

TEST_F(Menu, ButtonsThatCannotBeMadeAreNotThereAndOnesMissingAPictureKeepTheirSize) {
  // Play 2 without X is not created; Exit's second picture is missing, so it
  // keeps 120 x 40: a click 110 pixels in still reaches it.
  build("[Play2]\nRun=game2.exe\nButton=PLAYN.bmp\n[Exit]\nButton=EXITN.bmp,NOPE.bmp\n");
  // Exit is at (20, 324); the click is 115 pixels across and 36 down, inside 120 x 40 but outside
  // 100 x 30, so the run ends only if Exit kept its larger size.
  const RunResult r = run("shot " + at("shown.png") + "\nclick 135 360\n");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(at("shown.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
}

TEST_F(Menu, TheKeyboardPressesTheFocusedButtonAndUnusableButtonsTakeNothing) {
  build();
  // A click on the disabled Uninstall, Return on nothing focused: nothing.
  RunResult r = run("click 30 255\nkey Return\nkey Tab\nkey Return\n" + std::string(CLICK_EXIT));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(m.log(), "setup cwd=D:\\ args=\n");
  // Neither the disabled button nor the unfocused Return produced an error box.
  EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
  // Space goes down and up on the focused Play: the game starts.
  r = run("key Tab\nkey Space\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(m.log_lines(2), "setup cwd=D:\\ args=\ngame cwd=C:\\GAME args=\n");
}

TEST_F(Menu, PlayTwoIsShownDisabledBeforeInstallingWhenAskedAndStartsItsProgram) {
  const std::string play2 =
      "[Play2]\nRun=game2.exe -two\nX=150\nY=20\nButton=PLAYN.bmp,PLAYS.bmp,PLAYD.bmp,PLAYF.bmp\n";
  build(play2 + "ShowBeforeInstalled=Yes\n");
  // The click at (160, 30) before installing hits the disabled Play 2 and starts nothing; after
  // Install the same click starts game2.
  RunResult r = run("shot " + at("before.png") + "\nclick 160 30\nclick 30 30\nshot " + at("after.png") +
                    "\nclick 160 30\n");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(at("before.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN},
                {{150, 20, 1, DISABLED}});
  expect_screen(at("after.png"), {HIDDEN, NORMAL, NORMAL, NORMAL, NORMAL, HIDDEN}, {{150, 20, 1, NORMAL}});
  EXPECT_EQ(m.log_lines(2), "setup cwd=D:\\ args=\ngame2 cwd=C:\\GAME args=-two\n");
  // Without ShowBeforeInstalled it is hidden until then.
  MenuDisc other;
  other.members = standard_members(play2);
  other.build();
  r = other.run("shot " + shot(other, "hidden.png") + "\n" + CLICK_EXIT);
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(shot(other, "hidden.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
}

TEST_F(Menu, ASecondCopyEndsSilently) {
  build();
  os::Mutex first;
  // Holding the menu's mutex name first makes the program see itself as a second copy.
  ASSERT_EQ(os::mutex_create("QuillvaneGenericAutorunMutex", first), 0);
  // Had the name already been held, the test would not show what the second copy does.
  ASSERT_FALSE(first.already_exists);
  const RunResult r = run("shot " + at("second.png") + "\n" + CLICK_EXIT);
  os::mutex_close(first);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  // The second copy quits before its script runs: status 0, no output, no screenshot.
  EXPECT_FALSE(fs::exists(at("second.png")));
}

TEST_F(Menu, TheSoundIsAskedToPlayOnce) {
  m.members = standard_members("[General]\nSound=chime.wav\n");
  m.members["CHIME.WAV"] = std::string(1234, 'w');
  m.build();
  const RunResult r = run(CLICK_EXIT);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string told = "a sound of 1234 bytes was asked to play";
  const std::size_t first = r.output.find(told);
  ASSERT_NE(first, std::string::npos) << r.output;
  // The search starts again after the first hit, so a second report would fail.
  EXPECT_EQ(r.output.find(told, first + 1), std::string::npos) << r.output;
}

// One start-up failure: how the members are changed, the command-line options and the message
// expected.
struct StartFailure {
  const char* name;
  std::function<void(std::map<std::string, std::string>&)> change;
  const char* options;
  const char* message;
};

TEST_F(Menu, StartUpFailuresSayWhatIsMissing) {
  const StartFailure cases[] = {
      {"no database", [](auto& members) { members.clear(); }, "",
       "Autorun Internal Error: Error loading database file, 'AUTORUN.DAT'\n"},
      {"no settings", [](auto& members) { members.erase("AUTORUN.INI"); }, "",
       "Autorun Internal Error: Error loading config file, 'AUTORUN.INI'\n"},
      {"no background entry",
       [](auto& members) {
         std::string& ini = members["AUTORUN.INI"];
         // Eleven characters is the length of "Background=", so the key is renamed and the entry
         // is no longer found.
         ini.replace(ini.find("Background="), 11, "Backdrop=");
       },
       "", "Database Error: Could not find Background entry in [General] section of AUTORUN.DAT\n"},
      {"damaged background", [](auto& members) { members["BACK.BMP"].resize(100); }, "",
       "Database Error: The background picture 'back.bmp' in AUTORUN.DAT cannot be read.\n"},
      {"other names", [](auto&) {}, "-D=OTHER.DAT /c=menu.ini",
       "Autorun Internal Error: Error loading database file, 'OTHER.DAT'\n"},
  };
  for (const StartFailure& c : cases) {
    MenuDisc disc;
    disc.members = standard_members();
    c.change(disc.members);
    disc.build();
    // With no members the database file is also removed, so there is none at all on the disc.
    if (disc.members.empty()) {
      fs::remove(disc.disc() / "AUTORUN.DAT");
    }
    const std::string png = shot(disc, "failed.png");
    const RunResult r = disc.run("shot " + png + "\n" + CLICK_EXIT, c.options);
    // Every start-up failure ends with status 1 before any screenshot is taken.
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
    EXPECT_FALSE(fs::exists(png)) << c.name;
  }
}

TEST_F(Menu, OtherDatabaseAndSettingsNames) {
  m.members = standard_members();
  m.members["MENU.INI"] = m.members["AUTORUN.INI"];
  m.members.erase("AUTORUN.INI");
  m.build();
  fs::rename(m.disc() / "AUTORUN.DAT", m.disc() / "OTHER.DAT");
  // Both option styles, -D= and /c=, are accepted, and the settings name is matched against
  // MENU.INI despite its lower case.
  const RunResult r = run("shot " + at("other.png") + "\n" + CLICK_EXIT, "-D=OTHER.DAT /c=menu.ini");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(at("other.png"), {NORMAL, HIDDEN, DISABLED, NORMAL, NORMAL, HIDDEN});
}

TEST_F(Menu, WithoutTheExecutableEntryTheMenuSaysSoAndShowsEveryButton) {
  m.members = standard_members();
  std::string& ini = m.members["AUTORUN.INI"];
  // Twenty characters is "Executable=game.exe" with its newline, which removes the whole line.
  ini.replace(ini.find("Executable=game.exe\n"), 20, "");
  m.build();
  const RunResult r = run("shot " + at("noexe.png") + "\nclick 30 30\n" + CLICK_EXIT);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Database Error: Could not find Executable entry in the [Registry] section of "
                          "AUTORUN.INI.\n"),
            std::string::npos)
      << r.output;
  // Nothing was changed: every button as created, Play over Install.
  expect_screen(at("noexe.png"), {NORMAL, NORMAL, NORMAL, NORMAL, NORMAL, HIDDEN});
  EXPECT_NE(r.output.find("Internal Error: Could not find \"Executable\" in the [Registry] section of the "
                          "AUTORUN.DAT\n"),
            std::string::npos)
      << r.output;
}

struct NtCase {
  const char* version;
  bool administrator;
  const char* extra_ini;
  // nullptr means no message is expected and setup runs.
  const char* message; // nullptr: setup runs
};

TEST_F(Menu, WindowsChecksBeforeInstalling) {
  // NT needs SupportNT, which is matched in any letter case; NT 3.51 is refused even with it; NT
  // 4.0 without administrator rights is refused, but Windows 2000 and Windows 95 are not.
  const NtCase cases[] = {
      {"win95", false, "", nullptr},
      {"win98", true, "", nullptr},
      {"nt40", true, "", "Duskfen Menu: InvalidOS\n"},
      {"win2k", true, "", "Duskfen Menu: InvalidOS\n"},
      {"nt351", true, "[General]\nSupportNT=yes\n", "Duskfen Menu: InvalidOS\n"},
      {"nt40", false, "[General]\nSupportNT=YES\n", "Duskfen Menu: NoAdminRights\n"},
      {"nt40", true, "[General]\nSupportNT=yes\n", nullptr},
      {"win2k", false, "[General]\nSupportNT=yes\n", nullptr},
  };
  for (const NtCase& c : cases) {
    MenuDisc disc;
    disc.members = standard_members(c.extra_ini);
    disc.build();
    disc.set_windows(c.version, c.administrator);
    const RunResult r = disc.run("click 30 30\nkey Alt+F4\n");
    EXPECT_EQ(r.status, 0) << c.version << r.output;
    if (c.message) {
      EXPECT_NE(r.output.find(c.message), std::string::npos) << c.version << ": " << r.output;
      // A refused installation starts no program.
      EXPECT_EQ(disc.log(), "") << c.version;
    } else {
      EXPECT_EQ(disc.log(), "setup cwd=D:\\ args=\n") << c.version << ": " << r.output;
    }
  }
}

} // namespace
