// The installer program end to end: the sample disc as drive D: of a fresh
// prefix, grinstall.exe started from the disc, and everything it leaves
// checked against the disc and its list files.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>

#include "os/machine.h"
#include "os/mutex.h"
#include "os/shell_link.h"
#include "support_install.h"

namespace {

using namespace install_test;

// Default destination: every test that passes no -dir= expects the game here, and builds its
// expected paths, registry values and log lines from this Windows-form text.
constexpr const char* DESTINATION = "C:\\QUILLVAN\\DUSKFEN";
constexpr const char* APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe";
constexpr const char* UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Duskfen";

// Builds the start of duskfen.cfg that expect_installed compares with starts_with. A data file the
// type does not copy is read from the disc, so for a type without actors.dat the line reads
// actors_dat=D:\actors.dat. The text stops at image_cache_size= so that value is not checked.
std::string expected_config(bool actors_installed, bool world_installed) {
  const std::string dest = std::string(DESTINATION) + "\\";
  return "[sound]\r\nmusic_path1=" + dest +
         "data\\sound\\music\\\r\nmusic_path2=D:\\data\\sound\\music\\\r\n" +
         "\r\n[system]\r\nactors_dat=" + (actors_installed ? dest : "D:\\") + "actors.dat\r\n" +
         "actors_patches=" + dest + "data\r\nworld_dat=" + (world_installed ? dest : "D:\\") +
         "world.dat\r\n" + "world_patches=" + dest + "data\r\nimage_cache_size=";
}

// EXPECT_TRUE rather than ASSERT keeps this usable as a value-returning helper. On a parse failure
// it records the failure and returns a default-constructed link, so the caller's field comparisons
// fail too.
os::ShellLink read_link(const fs::path& path) {
  const std::string bytes = read_file(path);
  os::ShellLink link;
  EXPECT_TRUE(os::shell_link_parse(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), link))
      << path;
  return link;
}

class Grinstall : public testing::Test {
protected:
  void SetUp() override {
    // An assertion in SetUp stops the test before anything runs when the disc has not been built,
    // instead of failing later on a missing grinstall.exe.
    ASSERT_TRUE(fs::exists(built_disc() / "install.dat")) << "build the sample_disc target";
  }

  // Runs grinstall.exe from the built disc on this fixture's machine. An interrupt of 0 sends
  // nothing; the tests pass SIGINT to cancel the copy. env adds variables for the one run, such as
  // the write fault below.
  RunResult install(const std::vector<std::string>& args, int interrupt = 0,
                    const InstallMachine::Environment& env = {}) const {
    return machine.run(built_disc() / "grinstall.exe", args, interrupt, env);
  }

  // Everything an installation may touch.
  Tree machine_state() const {
    // The registry files are stored under their own names beside drive_c's entries. One equality
    // test on the result therefore covers both the files and the registry.
    Tree state = read_tree(machine.prefix() / "drive_c");
    state["system.reg"] = digest(read_file(machine.prefix() / "system.reg"));
    state["user.reg"] = digest(read_file(machine.prefix() / "user.reg"));
    return state;
  }

  // Checks one finished installation of the given type against the disc. It compares the
  // destination's file set and contents, the config, the uninstall log, the registry keys, the
  // Start-menu links and the uninstaller copy. A reinstall must pass the same checks as a first
  // install.
  void expect_installed(const std::string& type) const {
    const fs::path dest = machine.host_c(DESTINATION);
    const std::set<std::string> files = listed_files(type);
    ASSERT_FALSE(files.empty());
    std::set<std::string> found;
    // Entries ending in '/' are directories. Only files are collected, so empty or extra
    // directories do not affect the set comparison.
    for (const auto& [name, contents] : read_tree(dest)) {
      if (!name.ends_with('/')) {
        found.insert(name);
      }
    }
    std::set<std::string> wanted = files;
    // The installer writes these two itself; they are not in the type's list. Any other extra file
    // or missing listed file makes the sets differ.
    wanted.insert({"uninst.log", "duskfen.cfg"});
    EXPECT_EQ(found, wanted);
    for (const std::string& name : files) {
      EXPECT_EQ(read_file(dest / name), read_file(built_disc() / name)) << name;
    }

    // The config's data paths depend on whether this type copies the two large data files, so
    // their presence in the list picks the expected text.
    const bool actors = files.contains("actors.dat");
    const bool world = files.contains("world.dat");
    EXPECT_TRUE(read_file(dest / "duskfen.cfg").starts_with(expected_config(actors, world)))
        << read_file(dest / "duskfen.cfg");

    const std::string log = read_file(dest / "uninst.log");
    EXPECT_TRUE(log.starts_with("Quillvane Uninstaller Version 1.0 (Aug 20 1997)\r\n")) << log;
    EXPECT_NE(log.find("\r\nProgram: Duskfen\r\n"), std::string::npos);
    EXPECT_TRUE(log.ends_with("-- Log End--\r\n")) << log;
    for (const std::string& name : files) {
      std::string win_name = name;
      // List files name paths with '/', while the log records Windows paths.
      std::replace(win_name.begin(), win_name.end(), '/', '\\');
      EXPECT_NE(log.find("\r\nCopied " + std::string(DESTINATION) + "\\" + win_name + "\r\n"),
                std::string::npos)
          << name;
    }
    // Keys are logged by the installation that created them, and a
    // reinstallation carries the earlier log's entries, so the key is
    // named once either way.
    const std::string key_line = "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\" + std::string(UNINSTALL) + "\r\n";
    EXPECT_NE(log.find(key_line), std::string::npos);
    // The first and last occurrence being the same position means the key line appears exactly
    // once, even after a reinstall.
    EXPECT_EQ(log.find(key_line), log.rfind(key_line));
    // The log lives at the drive's root only while the run is in progress. After success it must
    // have been moved to the destination.
    EXPECT_FALSE(fs::exists(machine.host_c("C:\\uninst.log")));

    EXPECT_EQ(machine.query_string(os::Hive::local_machine, APP_PATHS, ""),
              std::string(DESTINATION) + "\\game.exe");
    EXPECT_EQ(machine.query_string(os::Hive::local_machine, APP_PATHS, "Path"), DESTINATION);
    EXPECT_EQ(machine.query_string(os::Hive::local_machine, UNINSTALL, "DisplayName"), "Duskfen");
    EXPECT_EQ(machine.query_string(os::Hive::local_machine, UNINSTALL, "UninstallString"),
              "C:\\windows\\qvuninst.exe -f" + std::string(DESTINATION) + "\\uninst.log");

    const fs::path folder = machine.programs_folder() / "Quillvane";
    const os::ShellLink game = read_link(folder / "Duskfen.lnk");
    EXPECT_EQ(game.target, std::string(DESTINATION) + "\\game.exe");
    EXPECT_EQ(game.working_dir, DESTINATION);
    const os::ShellLink readme = read_link(folder / "Duskfen Readme.lnk");
    EXPECT_EQ(readme.target, std::string(DESTINATION) + "\\readme.txt");
    EXPECT_NE(log.find("MadeShortcut "), std::string::npos);

    // The uninstaller left in the Windows directory must match, byte for byte, the copy staged
    // while the disc was built.
    EXPECT_EQ(read_file(machine.host_c("C:\\windows\\qvuninst.exe")),
              read_file(fs::path(DISC_BUILD_DIR) / "disc-stage" / "qvuninst.exe"));
  }

  // gtest constructs a new fixture for each test, so every test starts from a fresh prefix.
  InstallMachine machine{built_disc()};
};

// Runs the same install check once for each install type named in the instantiation below.
class GrinstallType : public Grinstall, public testing::WithParamInterface<const char*> {};

TEST_P(GrinstallType, InstallsTheTypeFileByFile) {
  const std::string type = GetParam();
  // -silent runs without the screen, and -type= picks the file list that expect_installed reads
  // back.
  const RunResult result = install({"-silent", "-type=" + type});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Installing: 100%"), std::string::npos) << result.output;
  expect_installed(type);
}

INSTANTIATE_TEST_SUITE_P(Types, GrinstallType, testing::Values("small", "medium", "large", "huge"));

TEST_F(Grinstall, InterruptDuringTheCopyLeavesTheMachineAsItWas) {
  const Tree before = machine_state();
  // SIGINT during the huge type's copy raises the cancel question, which the silent run answers
  // Yes. Status 2 is the cancelled exit, and the whole machine state must match the state taken
  // before the run.
  const RunResult result = install({"-silent", "-type=huge"}, SIGINT);
  ASSERT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("Do you want to cancel\nthe installation? Yes"), std::string::npos)
      << result.output;
  EXPECT_EQ(machine_state(), before);
}

TEST_F(Grinstall, SecondInstallOverTheFirst) {
  // A small install first, then large over it. expect_installed("large") requires exactly large's
  // files and one uninstall key, so the two installations must merge cleanly.
  ASSERT_EQ(install({"-silent", "-type=small"}).status, 0);
  const RunResult result = install({"-silent", "-type=large"});
  ASSERT_EQ(result.status, 0) << result.output;
  expect_installed("large");
}

TEST_F(Grinstall, InterruptedReinstallKeepsTheFirstInstallation) {
  ASSERT_EQ(install({"-silent", "-type=small"}).status, 0);
  const Tree before = machine_state();
  // Cancelling the second run must restore the first installation exactly, registry included, not
  // merely remove what the second run added.
  const RunResult result = install({"-silent", "-type=huge"}, SIGINT);
  ASSERT_EQ(result.status, 2) << result.output;
  EXPECT_EQ(machine_state(), before);
}

// The machine goes down in the middle of a file (the program ends itself
// with SIGKILL just before its third write into world.dat, a file of many
// blocks): the log written so far records everything, the file being
// written included. The next run undoes that installation from it and
// installs once, cleanly.
TEST_F(Grinstall, AnInstallationKilledHalfWayIsUndoneByTheNextRun) {
  const std::string world = std::string(DESTINATION) + "\\world.dat";
  // The fault variable pairs a write count with the Windows path of world.dat, per the comment
  // above.
  const RunResult killed =
      install({"-silent", "-type=huge"}, 0, {{"DISC_FAULT_KILL_AT_WRITE", "3:" + world}});
  ASSERT_EQ(killed.signal, SIGKILL) << killed.output;
  // The killed run never finished, so its log is still at the drive's root and has no end marker.
  const std::string log = read_file(machine.host_c("C:\\uninst.log"));
  EXPECT_EQ(log.find("-- Log End--"), std::string::npos) << log;
  for (const char* name : {"game.exe", "readme.txt", "actors.dat", "world.dat"}) {
    EXPECT_NE(log.find(std::string("\r\nCopied ") + DESTINATION + "\\" + name + "\r\n"), std::string::npos)
        << name << "\n"
        << log;
  }
  const fs::path partial = machine.host_c(world);
  ASSERT_TRUE(fs::exists(partial));
  // The partial world.dat must be strictly between empty and full, which shows the kill landed
  // mid-file.
  EXPECT_GT(fs::file_size(partial), 0U);
  EXPECT_LT(fs::file_size(partial), fs::file_size(built_disc() / "world.dat"));

  const RunResult next = install({"-silent", "-type=huge"});
  ASSERT_EQ(next.status, 0) << next.output;
  EXPECT_NE(next.output.find("An earlier installation was interrupted before it finished; what it had "
                             "installed"),
            std::string::npos)
      << next.output;
  expect_installed("huge");
  // The directories the killed run made went with it: this installation
  // made them again and owns them.
  const std::string new_log = read_file(machine.host_c(std::string(DESTINATION) + "\\uninst.log"));
  // Both MadeDir lines must be adjacent and in parent-then-child order in the new log.
  EXPECT_NE(new_log.find("\r\nMadeDir C:\\QUILLVAN\r\nMadeDir " + std::string(DESTINATION) + "\r\n"),
            std::string::npos)
      << new_log;
}

TEST_F(Grinstall, NtWithoutAdministratorRightsIsRefused) {
  // An NT version in the user hive combined with Administrator=no makes the installer refuse. It
  // exits 1 and changes nothing.
  machine.set_string(os::Hive::current_user, "Software\\Wine", "Version", "nt40");
  machine.set_string(os::Hive::local_machine, "Software\\Wine\\DiscSuite", "Administrator", "no");
  const Tree before = machine_state();
  const RunResult result = install({"-silent"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("You need administrator rights to install Duskfen."), std::string::npos)
      << result.output;
  EXPECT_EQ(machine_state(), before);
}

// A plain TEST with its own machine, because D: must point at a copy of the disc that lacks
// install.dat.
TEST(GrinstallDisc, WithoutItsArchiveNothingIsInstalled) {
  InstallMachine machine{built_disc()};
  const fs::path disc = machine.root() / "disc";
  fs::create_directories(disc);
  for (const fs::directory_entry& entry : fs::directory_iterator(built_disc())) {
    if (entry.path().filename() != "install.dat") {
      fs::copy(entry.path(), disc / entry.path().filename(), fs::copy_options::recursive);
    }
  }
  // Replaces the prefix's d: drive link so the installer sees the copy instead of the built disc.
  fs::remove(machine.prefix() / "dosdevices" / "d:");
  fs::create_directory_symlink(disc, machine.prefix() / "dosdevices" / "d:");

  const RunResult result = machine.run(disc / "grinstall.exe", {"-silent"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("Could not open database file 'install.dat'!"), std::string::npos)
      << result.output;
  EXPECT_FALSE(fs::exists(machine.host_c(DESTINATION)));
  EXPECT_FALSE(fs::exists(machine.host_c("C:\\windows\\qvuninst.exe")));
}

// Without -silent the installer wants its screen; with no display to open
// it says why and installs nothing.
TEST_F(Grinstall, WithoutSilentAndWithoutADisplayItSaysWhy) {
  const RunResult direct = install({});
  EXPECT_EQ(direct.status, 1);
  EXPECT_NE(direct.output.find("the display cannot be opened"), std::string::npos) << direct.output;

  // The setup stub starts grinstall.exe without arguments and waits for it.
  const RunResult setup = machine.run(built_disc() / "setup.exe", {});
  // setup.exe itself exits 0 even though grinstall.exe failed; only grinstall's message passes
  // through to the output.
  EXPECT_EQ(setup.status, 0);
  EXPECT_NE(setup.output.find("the display cannot be opened"), std::string::npos) << setup.output;
  EXPECT_FALSE(fs::exists(machine.host_c(DESTINATION)));
}

TEST_F(Grinstall, HelpListsTheOptionsAndInstallsNothing) {
  const RunResult result = install({"-silent", "-h"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("-type=KEY"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Run grinstall.exe to install."), std::string::npos) << result.output;
  EXPECT_FALSE(fs::exists(machine.host_c(DESTINATION)));
}

TEST_F(Grinstall, AnUnknownTypeIsRefused) {
  const RunResult result = install({"-silent", "-type=tiny"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("There is no install type \"tiny\"."), std::string::npos) << result.output;
  // The refusal message also lists the known types, so "huge" must appear in it.
  EXPECT_NE(result.output.find("huge"), std::string::npos);
  EXPECT_FALSE(fs::exists(machine.host_c(DESTINATION)));
}

// -dir= takes the rest of the command line; the blanks inside an argument
// are lost on the way, as on Windows, and come back as one blank each.
TEST_F(Grinstall, DestinationTexts) {
  struct Case {
    std::vector<std::string> dir_words;
    const char* destination;
  };
  // Each case covers one way of forming the destination. A missing drive gets C:, a leading
  // backslash or a bare relative path both land under C:\, split words are joined with one blank,
  // and a run of blanks inside one argument collapses to one.
  const Case cases[] = {
      {{"-dir=\\GAMES\\FEN"}, "C:\\GAMES\\FEN"},
      {{"-dir=GAMES\\DF"}, "C:\\GAMES\\DF"},
      {{"-dir=\\My", "Games\\Duskfen"}, "C:\\My Games\\Duskfen"},
      {{"-dir=\\Spaced    Out"}, "C:\\Spaced Out"},
      {{"-dir=C:\\TYPED\\PATH"}, "C:\\TYPED\\PATH"},
  };
  // All cases install into the same machine in turn. The App Paths check shows each later run's
  // destination replacing the earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    std::vector<std::string> args{"-silent", "-type=small"};
    args.insert(args.end(), c.dir_words.begin(), c.dir_words.end());
    const RunResult result = install(args);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(fs::exists(machine.host_c(std::string(c.destination) + "\\game.exe")));
    EXPECT_EQ(machine.query_string(os::Hive::local_machine, APP_PATHS, "Path"), c.destination);
  }
}

// The shell hands the destination over in UTF-8; inside, on Windows' side,
// it is Windows-1252 ("Caf\xe9"), and the host's directory is UTF-8 again.
TEST_F(Grinstall, ADestinationBeyondAsciiReadsBackTheSameEverywhere) {
  const std::string ansi_dest = "C:\\GAMES\\Caf\xe9";
  const RunResult result = install({"-silent", "-type=small", "-dir=C:\\GAMES\\Caf\xc3\xa9"});
  ASSERT_EQ(result.status, 0) << result.output;
  // The terminal gets its own text back.
  EXPECT_NE(result.output.find("Installed into C:\\GAMES\\Caf\xc3\xa9.\n"), std::string::npos)
      << result.output;
  const fs::path host_dest = machine.prefix() / "drive_c" / "GAMES" / "Caf\xc3\xa9";
  EXPECT_EQ(digest(read_file(host_dest / "game.exe")), digest(read_file(built_disc() / "game.exe")));

  EXPECT_EQ(machine.query_string(os::Hive::local_machine, APP_PATHS, ""), ansi_dest + "\\game.exe");
  EXPECT_EQ(machine.query_string(os::Hive::local_machine, APP_PATHS, "Path"), ansi_dest);
  EXPECT_EQ(machine.query_string(os::Hive::local_machine, UNINSTALL, "UninstallString"),
            "C:\\windows\\qvuninst.exe -f" + ansi_dest + "\\uninst.log");
  // In system.reg as Wine writes it: the UTF-16 code of the letter.
  EXPECT_NE(read_file(machine.prefix() / "system.reg").find("@=\"C:\\\\GAMES\\\\Caf\\xe9\\\\game.exe\"\n"),
            std::string::npos);

  const fs::path folder = machine.programs_folder() / "Quillvane";
  const os::ShellLink game = read_link(folder / "Duskfen.lnk");
  EXPECT_EQ(game.target, ansi_dest + "\\game.exe");
  EXPECT_EQ(game.working_dir, ansi_dest);
  EXPECT_EQ(read_link(folder / "Duskfen Readme.lnk").target, ansi_dest + "\\readme.txt");
  // The link's strings are UTF-16: the working directory "C:\GAMES\Café".
  const std::string utf16_dir("C\0:\0\\\0G\0A\0M\0E\0S\0\\\0C\0a\0f\0\xe9\0", 26);
  EXPECT_NE(read_file(folder / "Duskfen.lnk").find(utf16_dir), std::string::npos);

  // The uninstall log and the game's configuration are ANSI files.
  const std::string log = read_file(host_dest / "uninst.log");
  EXPECT_NE(log.find("\r\nCopied " + ansi_dest + "\\game.exe\r\n"), std::string::npos) << log;
  EXPECT_NE(
      read_file(host_dest / "duskfen.cfg").find("music_path1=" + ansi_dest + "\\data\\sound\\music\\\r\n"),
      std::string::npos);
}

TEST_F(Grinstall, AnEmptyDestinationIsRefused) {
  // -dir= with nothing after it is refused with status 1.
  const RunResult result = install({"-silent", "-dir="});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("No destination directory was given."), std::string::npos) << result.output;
}

TEST_F(Grinstall, ASecondCopyDoesNotStart) {
  // WINEPREFIX points this process's os:: calls at the test's prefix. The machine is stopped
  // before the mutex is taken and again after it is released.
  setenv("WINEPREFIX", machine.prefix().c_str(), 1);
  os::machine_stop();
  os::Mutex held;
  ASSERT_EQ(os::mutex_create("KRT95MUTEX", held), 0);
  // already_exists false means this test created the mutex. Each installer run then finds it held.
  ASSERT_FALSE(held.already_exists);

  const RunResult silent = install({"-silent"});
  EXPECT_EQ(silent.status, 1);
  EXPECT_NE(silent.output.find("another copy of the installer is running"), std::string::npos)
      << silent.output;
  // The full-screen program ends without a word, as a second copy on
  // Windows does.
  const RunResult quiet = install({});
  // Without -silent a second copy exits 0 with no output, and nothing is installed.
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output, "");
  EXPECT_FALSE(fs::exists(machine.host_c(DESTINATION)));

  os::mutex_close(held);
  os::machine_stop();
  unsetenv("WINEPREFIX");
}

} // namespace
