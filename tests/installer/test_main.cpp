// The installer's run: command line, start-up from the program's directory,
// archive and settings, rights, the screen sequence, shutdown and the End
// programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/archive.h"
#include "foundation/debug.h"
#include "installer/command_line.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/main.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/support_console.h"
#include "installer/support_disc.h"
#include "os/file.h"
#include "os/path.h"
#include "os/version.h"

namespace fs = std::filesystem;

namespace {

using test_support::DiscTest;
using test_support::read_host_file;
using test_support::write_host_file;

// What the stages saw, in order.
std::vector<std::string> events;
// The value each of the three recording screen stages returns, by screen index; SetUp sets all
// three to SCREEN_GO_ON, and a test changes one of them to end the sequence at that screen.
std::array<int, 3> screen_results{};
// Run by the install panel stage before it returns, as the panel's choice.
void (*panel_choice)() = nullptr;
// Collects every text sent to the debug sink that SetUp installs, so a test can look for the
// shutdown report, such as the clean-up line and the count of bytes still allocated.
std::string debug_output;

// Logs the screen, then runs panel_choice, but only for screen 0, the install panel, so a test can
// change the installer state as a user's choice would before the sequence goes on. The index must
// be 0, 1 or 2, because screen_results has three entries.
int record_screen(int index) {
  events.push_back("screen " + std::to_string(index));
  if (index == 0 && panel_choice) {
    panel_choice();
  }
  return screen_results[static_cast<std::size_t>(index)];
}

// Every hook in this table only appends a line to events, so a test can compare the whole call
// order of a run with one vector.
InstallerStages recording_stages() {
  InstallerStages s{};
  s.set_title = [](const char* name) { events.push_back(std::string("title ") + name); };
  s.shortcuts_start = [] {
    // Records installer.source_dir as it is when the hook is called, which is how a test checks
    // the directory the run derived from the program path, such as "E:\\" for grinstall. Returning
    // true lets the run go on to the display.
    events.push_back("shortcuts start in " + installer.source_dir);
    return true;
  };
  s.shortcuts_stop = [] { events.emplace_back("shortcuts stop"); };
  s.display_start = [] { events.emplace_back("display start"); };
  s.display_loading = [] { events.emplace_back("display loading"); };
  // Reports install_type_count when the screens are prepared, so "prepare 1 types" shows that
  // one_type's single type was loaded.
  s.screens_prepare = [] { events.push_back("prepare " + std::to_string(install_type_count) + " types"); };
  s.show_background = [](const char* picture) { events.push_back(std::string("background ") + picture); };
  // The three screens in sequence order: 0 is the install panel, and 2 is the finished screen.
  s.screens = {[] { return record_screen(0); }, [] { return record_screen(1); },
               [] { return record_screen(2); }};
  s.screens_release = [] { events.emplace_back("release"); };
  s.display_stop = [] { events.emplace_back("display stop"); };
  return s;
}

// The globals above outlive a single test, so SetUp resets each of them before installer_main
// runs.
class InstallerMain : public DiscTest {
protected:
  void SetUp() override {
    DiscTest::SetUp();
    events.clear();
    screen_results = {SCREEN_GO_ON, SCREEN_GO_ON, SCREEN_GO_ON};
    panel_choice = nullptr;
    debug_output.clear();
    // The sink appends text to debug_output and returns 0; TearDown removes it again with a null
    // sink.
    dbg_set_sink([](const char* text) {
      debug_output += text;
      return 0;
    });
    const InstallerStages stages = recording_stages();
    // installer_main then calls these recording hooks instead of any display or shortcut work.
    installer_set_stages(&stages);
  }
  void TearDown() override {
    dbg_set_sink(nullptr);
    DiscTest::TearDown();
  }

  // Builds argv from c_str pointers into args, which is taken by value and so stays alive until
  // installer_main returns. args[0] is the program path from which, as the tests show, the run
  // finds its archive and source directory.
  int run(std::vector<std::string> args) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
      argv.push_back(arg.c_str());
    }
    return installer_main(static_cast<int>(argv.size()), argv.data());
  }

  // A program that adds "<name> ran" to the disc's file `record`.
  void marker_program(const std::string& name, const std::string& record = "record.txt") const {
    // The script appends one line with >>, so the record keeps lines from several programs in the
    // order they ran, and it is removed between cases that reuse it.
    write_host_file(disc_dir() + "/" + name,
                    "#!/bin/sh\necho '" + name + " ran' >> '" + disc_dir() + "/" + record + "'\n", true);
  }
  // What the marker programs recorded; empty when none of them ran.
  std::string markers(const std::string& record = "record.txt") const {
    const std::string path = disc_dir() + "/" + record;
    // An absent record reads as the empty string, so "" means no marker program ran.
    return std::filesystem::exists(path) ? read_host_file(path) : std::string();
  }

  // A program in the root of E:, so the run's source directory becomes "E:\\".
  static constexpr const char* grinstall = "E:\\grinstall.exe";
  // One install type, "small", whose list the tests store as SMALL.LST. ProgramName becomes the
  // window title. The \\n in NoAdminRights is a literal backslash-n in the file, which the
  // [Strings] look-up turns into a line break.
  static constexpr const char* one_type = "[Install]\nInstallTypes=small\nBackground=back.pcx\n"
                                          "[small]\nList=small.lst\nFullName=Small (%.1f MB)\n"
                                          "[Strings]\nProgramName=Duskfen Setup\n"
                                          "NoAdminRights=You need administrator rights.\\nPlease log on.\n";
};

// A help option anywhere means usage and a false result, but options before it still count: in
// "-d=a.dat -h -d=b.dat" the name is a.dat, so parsing stops at the help option. Options are
// case-sensitive, need "=", and may begin with '-' or '/'. A later option replaces an earlier one.
// The value is split at its first '=', may be empty, and a database name of 300 characters keeps
// 259.
TEST_F(InstallerMain, CommandLineOptions) {
  const std::string long_name(300, 'n');
  const struct {
    std::vector<std::string> args;
    bool usage;
    std::string database;
    std::string settings;
  } cases[] = {
      {{"/?"}, true, "install.dat", "setup.ini"},
      {{"-?"}, true, "install.dat", "setup.ini"},
      {{"-h"}, true, "install.dat", "setup.ini"},
      {{"-help"}, true, "install.dat", "setup.ini"},
      {{"-d=a.dat", "-h", "-d=b.dat"}, true, "a.dat", "setup.ini"},
      {{"-H", "-C=x.ini", "-D=x.dat", "-c", "-d", "c=x", "x", "-", "/"}, false, "install.dat", "setup.ini"},
      {{"-c=alt.ini", "/d=alt.dat"}, false, "alt.dat", "alt.ini"},
      {{"-d=a.dat", "-d=b.dat"}, false, "b.dat", "setup.ini"},
      {{"-d=a=b", "-c="}, false, "a=b", ""},
      {{"-d=" + long_name}, false, long_name.substr(0, 259), "setup.ini"},
  };
  for (const auto& c : cases) {
    // Parsing writes into the global installer state and boxes accumulate, so each case starts
    // from a reset.
    installer_state_reset();
    boxes.clear();
    // The usage text names only the file part of this path, "grinstall.exe".
    std::vector<const char*> argv{"E:\\SETUP\\grinstall.exe"};
    for (const std::string& arg : c.args) {
      argv.push_back(arg.c_str());
    }
    EXPECT_EQ(installer_parse_command_line(static_cast<int>(argv.size()), argv.data()), !c.usage)
        << c.args[0];
    // A box is recorded as title, text and a number joined by '|'; the usage box has an empty
    // title and 0.
    const std::vector<std::string> usage{"|Run grinstall.exe to install.|0"};
    EXPECT_EQ(boxes, c.usage ? usage : std::vector<std::string>{}) << c.args[0];
    EXPECT_EQ(installer.database_name, c.database) << c.args[0];
    EXPECT_EQ(installer.settings_name, c.settings) << c.args[0];
  }
  boxes.clear();
  // Called directly, the usage text uses the name exactly as it is given, with no extension added.
  installer_usage("grinstall");
  EXPECT_EQ(boxes, std::vector<std::string>{"|Run grinstall to install.|0"});
}

// With help among the options, the run returns 0 before it opens anything: the missing database is
// not reported, no stage runs, and the current directory is left as it was.
TEST_F(InstallerMain, UsageDoesNothingElse) {
  ASSERT_EQ(os::dir_set_current("C:\\"), 0);
  EXPECT_EQ(run({grinstall, "-?", "-d=missing.dat"}), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"|Run grinstall.exe to install.|0"});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(os::dir_get_current(), "C:\\");
}

// The last -d wins, so alt.dat is opened, and alt.ini is found there as ALT.INI even though
// alt.dat also holds a SETUP.INI. After the run the archive is closed and the settings are
// unloaded.
TEST_F(InstallerMain, OptionsNameTheArchiveAndTheSettingsInIt) {
  write_archive("install.dat", {{"SETUP.INI", "[Strings]\nProgramName=Main\n"}});
  write_archive("alt.dat", {{"ALT.INI", "[Strings]\nProgramName=Alternative\n"}, {"SETUP.INI", ""}});
  EXPECT_EQ(run({grinstall, "-c=alt.ini", "-d=install.dat", "-d=alt.dat"}), 0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "title Alternative");
  EXPECT_EQ(arc_count(), 0);
  EXPECT_FALSE(settings_loaded());
}

TEST_F(InstallerMain, ArchiveAndSettingsLieBesideTheProgram) {
  const struct {
    const char* program;
    const char* archive_dir;
    const char* source_dir;
  } cases[] = {
      {"E:\\grinstall.exe", "", "E:\\"},
      {"E:\\SETUP\\GRINSTALL.EXE", "SETUP/", "E:\\SETUP"},
  };
  for (const auto& c : cases) {
    events.clear();
    // disc_dir is a host path, so the subdirectory is written with '/'.
    fs::create_directories(disc_dir() + "/" + c.archive_dir);
    write_archive(std::string(c.archive_dir) + "install.dat",
                  {{"SETUP.INI", one_type}, {"SMALL.LST", "s=1\n"}});
    // Started through a shortcut from elsewhere.
    ASSERT_EQ(os::dir_set_current("C:\\windows"), 0);
    EXPECT_EQ(run({c.program}), 0) << c.program;
    // events[0] is the title line and events[1] is the first shortcuts hook.
    ASSERT_GE(events.size(), 2u) << c.program;
    EXPECT_EQ(events[1], std::string("shortcuts start in ") + c.source_dir);
    // The run changes directory to work beside the program, but installer_main leaves the caller's
    // current directory as it found it.
    EXPECT_EQ(os::dir_get_current(), "C:\\windows") << c.program;
  }
}

// The first run finds no archive at all. The second finds an archive that lacks SETUP.INI, and
// after that failure the archive is closed again, no stage has run, and the current directory is
// restored.
TEST_F(InstallerMain, AMissingArchiveOrSettingsFileEndsTheRun) {
  ASSERT_EQ(os::dir_set_current("C:\\"), 0);
  EXPECT_EQ(run({grinstall}), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"|Could not open database file 'install.dat'!|0"});

  boxes.clear();
  write_archive("install.dat", {{"OTHER.INI", ""}});
  EXPECT_EQ(run({grinstall}), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"|Could not open settings file 'setup.ini'!|0"});
  EXPECT_EQ(arc_count(), 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(os::dir_get_current(), "C:\\");
}

// NT-family versions without administrator rights end the run with 1, while Windows 95 and 98
// never need the rights. The refusal shows ProgramName as the box title and the NoAdminRights text
// with its line break converted, under the number 16. The display never starts, but the shortcuts
// hook is started and stopped. The settings are unloaded in every case.
TEST_F(InstallerMain, WindowsNtRequiresAdministratorRights) {
  const struct {
    const char* version;
    bool administrator;
    int result;
  } cases[] = {
      {"nt40", false, 1}, {"winxp", false, 1}, {"win10", false, 1},
      {"nt40", true, 0},  {"win95", false, 0}, {"win98", false, 0},
  };
  for (const auto& c : cases) {
    events.clear();
    boxes.clear();
    // Chooses the Windows version and administrator rights that the run will see.
    set_windows(c.version, c.administrator);
    write_archive("install.dat", {{"SETUP.INI", one_type}, {"SMALL.LST", "s=1\n"}});
    ASSERT_EQ(os::dir_set_current("C:\\"), 0);
    EXPECT_EQ(run({grinstall}), c.result) << c.version;
    EXPECT_EQ(os::dir_get_current(), "C:\\");
    EXPECT_FALSE(settings_loaded());
    if (c.result == 1) {
      EXPECT_EQ(boxes,
                std::vector<std::string>{"Duskfen Setup|You need administrator rights.\nPlease log on.|16"})
          << c.version;
      EXPECT_EQ(events, (std::vector<std::string>{"title Duskfen Setup", "shortcuts start in E:\\",
                                                  "shortcuts stop"}))
          << c.version;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.version;
      EXPECT_NE(std::find(events.begin(), events.end(), "display start"), events.end()) << c.version;
    }
  }
}

// Quitting on the panel means screens 1 and 2 are never shown, install_done stays false and
// ConfigExe is not started. Shutdown still stops the shortcuts, releases the screens and stops the
// display, in that order, and the debug output reports the clean-up and the memory still
// allocated.
TEST_F(InstallerMain, ExitOnThePanelSkipsTheOtherScreensAndTheEndPrograms) {
  marker_program("config.exe");
  write_archive("install.dat", {{"SETUP.INI", std::string(one_type) + "[End]\nConfigExe=config.exe\n"},
                                {"SMALL.LST", "s=1\n"}});
  screen_results = {SCREEN_QUIT, SCREEN_GO_ON, SCREEN_GO_ON};
  EXPECT_EQ(run({grinstall}), 0);
  EXPECT_EQ(events,
            (std::vector<std::string>{"title Duskfen Setup", "shortcuts start in E:\\", "display start",
                                      "display loading", "prepare 1 types", "background back.pcx", "screen 0",
                                      "shortcuts stop", "release", "display stop"}));
  EXPECT_FALSE(installer.install_done);
  EXPECT_EQ(markers(), "");
  EXPECT_NE(debug_output.find("Cleaning up... done.\n"), std::string::npos);
  EXPECT_NE(debug_output.find(" bytes of total memory still allocated.\n"), std::string::npos);
}

// With no InstallTypes, neither the screens nor the background are prepared, and a console message
// is shown instead. Shutdown still runs fully.
TEST_F(InstallerMain, WithoutInstallTypesNoScreenIsShown) {
  write_archive("install.dat", {{"SETUP.INI", "[Strings]\nProgramName=P\n"}});
  EXPECT_EQ(run({grinstall}), 0);
  EXPECT_EQ(events,
            (std::vector<std::string>{"title P", "shortcuts start in E:\\", "display start",
                                      "display loading", "shortcuts stop", "release", "display stop"}));
  EXPECT_EQ(console_transcript(),
            std::vector<std::string>{"message: No installation information found in script file!"});
}

// Only the first and second screens can end the sequence: SCREEN_NOT_CREATED stops it after screen
// 0, and SCREEN_QUIT stops it after screen 1. The finished screen's result is not checked. The End
// programs run only when install_done is set.
TEST_F(InstallerMain, TheSequenceGoesOnOnlyWhileScreensGoOn) {
  marker_program("config.exe");
  marker_program("run.exe");
  marker_program("run2.exe", "record2.txt");
  write_archive(
      "install.dat",
      {{"SETUP.INI", std::string(one_type) + "[End]\nConfigExe=config.exe\nRun=run.exe\nRun2=run2.exe\n"},
       {"SMALL.LST", "s=1\n"}});
  const struct {
    std::array<int, 3> results;
    int screens_run;
    bool done;
  } cases[] = {
      {{SCREEN_NOT_CREATED, SCREEN_GO_ON, SCREEN_GO_ON}, 1, false},
      {{SCREEN_GO_ON, SCREEN_QUIT, SCREEN_GO_ON}, 2, false},
      // The finished screen only reports: the installation is complete
      // even when its window could not be made.
      {{SCREEN_GO_ON, SCREEN_GO_ON, SCREEN_RUNNING}, 3, true},
      {{SCREEN_GO_ON, SCREEN_GO_ON, SCREEN_GO_ON}, 3, true},
  };
  for (const auto& c : cases) {
    events.clear();
    // The markers append, so record.txt from a finished case would leak into the next case without
    // this removal.
    fs::remove(disc_dir() + "/record.txt");
    screen_results = c.results;
    EXPECT_EQ(run({grinstall}), 0);
    // Counts only the screen events, because the stage events around them vary with the case.
    const int shown = static_cast<int>(std::count_if(
        events.begin(), events.end(), [](const std::string& e) { return e.starts_with("screen "); }));
    EXPECT_EQ(shown, c.screens_run);
    EXPECT_EQ(installer.install_done, c.done);
    if (c.done) {
      // ConfigExe and Run were waited for, in this order; Run2 was left
      // running, so give it a generous while to leave its trace.
      EXPECT_EQ(markers(), "config.exe ran\nrun.exe ran\n");
      // Run2 is started without waiting for it, so this polls for its record: at most 1000 × 10
      // ms, which is 10 seconds.
      for (int i = 0; i < 1000 && !fs::exists(disc_dir() + "/record2.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_EQ(markers("record2.txt"), "run2.exe ran\n");
      // Removed so that the second finished case shows a trace of its own run only.
      fs::remove(disc_dir() + "/record2.txt");
    } else {
      EXPECT_EQ(markers(), "");
      EXPECT_EQ(markers("record2.txt"), "");
    }
  }
}

// Of the four listed types only "large" has a section, and its List name large%os%.lst is found in
// the archive as LARGEWIN.LST. ConfigExe receives the source directory, the destination, the type
// and the total memory through its placeholders.
TEST_F(InstallerMain, AFinishedInstallationRunsTheConfigurationWriter) {
  fs::copy_file(DISC_BIN_DIR "/cfgwriter", disc_dir() + "/cfgwriter.exe");
  write_archive("install.dat",
                {{"SETUP.INI", "[Install]\nInstallTypes=small, medium, large, huge\n"
                               "[large]\nList=large%os%.lst\nFullName=Large (%.1f MB)\n"
                               "[End]\nConfigExe=cfgwriter.exe %srcdir% %destdir% %insttype% %totalmem%\n"},
                 {"LARGEWIN.LST", "s=30000000\nd=data\n"}});
  // This runs on the panel before it returns SCREEN_GO_ON. It picks type index 2, which is
  // "large", the third in the list, and creates the destination so that the writer can put its
  // file there.
  panel_choice = [] {
    current_type = 2;
    installer.dest_dir = "C:\\GAMES\\DUSKFEN";
    os::dir_create("C:\\GAMES");
    os::dir_create("C:\\GAMES\\DUSKFEN");
  };
  EXPECT_EQ(run({grinstall}), 0);
  ASSERT_TRUE(installer.install_done);

  // The expected cache size: total physical memory / 1024 / 1000 / 2 in integer division, but at
  // least 8. For example, 4,096,000,000 / 1024 = 4,000,000, then / 1000 = 4000, then / 2 = 2000.
  const int cache = std::max(8, static_cast<int>(os::memory_total_physical() / 1024) / 1000 / 2);
  // Paths to the writable data point into the destination and those to the read-only data point
  // into the source E:\. The lines end in CRLF.
  EXPECT_EQ(read_host_file(drive_c() + "/GAMES/DUSKFEN/duskfen.cfg"),
            "[sound]\r\n"
            "music_path1=C:\\GAMES\\DUSKFEN\\data\\sound\\music\\\r\n"
            "music_path2=E:\\data\\sound\\music\\\r\n"
            "\r\n"
            "[system]\r\n"
            "actors_dat=C:\\GAMES\\DUSKFEN\\actors.dat\r\n"
            "actors_patches=C:\\GAMES\\DUSKFEN\\data\r\n"
            "world_dat=E:\\world.dat\r\n"
            "world_patches=C:\\GAMES\\DUSKFEN\\data\r\n"
            "image_cache_size=" +
                std::to_string(cache) + "\r\n");
}

} // namespace
