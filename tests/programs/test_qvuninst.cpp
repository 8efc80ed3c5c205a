// The uninstaller end to end: the sample disc installed by grinstall into a
// fresh prefix, then qvuninst started through the UninstallString the
// installer registered. The machine (drive C:, both registry files) is
// compared with snapshots taken before the installation.

#include <gtest/gtest.h>

#include <fstream>

#include "common/fake_wine_server.h"
#include "support_install.h"

namespace {

using namespace install_test;

// Default destination of the installation; the uninstall log sits in it, and the registered
// command must name it after -f.
constexpr const char* DESTINATION = "C:\\QUILLVAN\\DUSKFEN";
// Key under the local machine hive that the installer registers; its UninstallString is the
// command the tests start, and the uninstaller must report removing this key.
constexpr const char* UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Duskfen";

// Parent directories are made first, so the player's files can go into folders such as saves or
// data/maps that the installation never made; an existing file is overwritten.
void write_host(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets a fresh machine built from the sample disc, so the snapshots taken inside one
// test never see another test's runs.
class Qvuninst : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(built_disc() / "install.dat")) << "build the sample_disc target";
  }

  // Drive C's tree plus the full text of both registry files, so any key or value left behind or
  // added makes the comparison with a snapshot fail.
  Tree machine_state() const {
    Tree state = read_tree(machine.prefix() / "drive_c");
    state["system.reg"] = read_file(machine.prefix() / "system.reg");
    state["user.reg"] = read_file(machine.prefix() / "user.reg");
    return state;
  }

  // The silent run with -type installs without any screens; a failed ASSERT here ends only this
  // helper, and the calling test goes on.
  void install(const std::string& type) const {
    const RunResult result = machine.run(built_disc() / "grinstall.exe", {"-silent", "-type=" + type});
    ASSERT_EQ(result.status, 0) << result.output;
  }

  // A missing value records a failure and yields an empty command rather than stopping the test.
  std::string uninstall_string() const {
    const std::optional<std::string> command =
        machine.query_string(os::Hive::local_machine, UNINSTALL, "UninstallString");
    EXPECT_TRUE(command);
    return command.value_or("");
  }

  // Host path of the uninst.log the installer writes into the destination; the tests rewrite or
  // remove it to see how the uninstaller treats a bad or missing log.
  fs::path log_file() const { return machine.host_c(std::string(DESTINATION) + "\\uninst.log"); }

  InstallMachine machine{built_disc()};
};

// Parameterised over install types, so both the smallest and the largest set of files are taken
// back.
class QvuninstType : public Qvuninst, public testing::WithParamInterface<const char*> {};

TEST_P(QvuninstType, RemovesEverythingTheInstallationMade) {
  const Tree before = machine_state();
  install(GetParam());
  const std::string command = uninstall_string();
  // No space between -f and the log path: the test expects exactly this form.
  EXPECT_EQ(command, "C:\\windows\\qvuninst.exe -f" + std::string(DESTINATION) + "\\uninst.log");
  // The second argument supplies the answers given to the uninstaller's prompts, here a
  // confirmation and an acknowledgement.
  const RunResult result = machine.run_command_line(command, "yes,ok");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Do you want to remove Duskfen and all of its components?"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Removed file C:\\QUILLVAN\\DUSKFEN\\game.exe\n"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Removed registry key HKEY_LOCAL_MACHINE\\" + std::string(UNINSTALL)),
            std::string::npos)
      << result.output;
  // Equality with the snapshot taken before the installation proves every file, directory and
  // registry entry the installer made is gone.
  const Tree after = machine_state();
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Types, QvuninstType, testing::Values("small", "huge"));

// Two installations into the same destination: one uninstallation, run with -silent and no
// answers, must take back what both runs made.
TEST_F(Qvuninst, AReinstallationIsRemovedWhole) {
  const Tree before = machine_state();
  install("small");
  install("large");
  const RunResult result = machine.run_command_line(uninstall_string() + " -silent");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(machine_state(), before);
}

// The disc's own menu: its Uninstall button (in the middle of the button's
// picture at X=28, Y=210 of AUTORUN.INI) runs the registered uninstaller,
// which asks and, answered by default, removes the game.
TEST_F(Qvuninst, TheMenusUninstallButtonRemovesTheGame) {
  // Builds of the sample disc without the autorun menu skip this test rather than fail it.
  if (!fs::exists(built_disc() / "autorun.exe") || !fs::exists(built_disc() / "AUTORUN.DAT")) {
    GTEST_SKIP() << "the sample disc has no autorun menu in this build";
  }
  const Tree before = machine_state();
  install("medium");
  const fs::path script = machine.root() / "uninstall.script";
  // The click lands inside the Uninstall button's picture; the script gives no answer, so the
  // uninstaller's default is taken.
  write_host(script, "wait 50\nclick 116 232\n");
  const RunResult result = machine.run(built_disc() / "autorun.exe", {"-script=" + script.string()});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Do you want to remove Duskfen and all of its components?"), std::string::npos)
      << result.output;
  EXPECT_EQ(machine_state(), before);
}

// The expected state is the snapshot before installing, plus what the player's files keep alive:
// directory entries end in a slash and hold an empty value, file entries hold a digest.
TEST_F(Qvuninst, KeepsWhatThePlayerMadeAndTheDirectoriesHoldingIt) {
  Tree expected = machine_state();
  install("medium");
  const fs::path dest = machine.host_c(DESTINATION);
  write_host(dest / "saves" / "slot1.sav", "the player's game");
  write_host(dest / "data" / "maps" / "mine.map", "the player's map");
  for (const char* made : {"QUILLVAN/", "QUILLVAN/DUSKFEN/", "QUILLVAN/DUSKFEN/saves/",
                           "QUILLVAN/DUSKFEN/data/", "QUILLVAN/DUSKFEN/data/maps/"}) {
    expected[made] = "";
  }
  expected["QUILLVAN/DUSKFEN/saves/slot1.sav"] = digest("the player's game");
  expected["QUILLVAN/DUSKFEN/data/maps/mine.map"] = digest("the player's map");

  const RunResult result = machine.run_command_line(uninstall_string() + " -silent");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Kept directory C:\\QUILLVAN\\DUSKFEN\\data\\maps (it holds files"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(machine_state(), expected);
}

// The readme written here is in the snapshot, then erased from it, because the game's copy
// replaced it and the uninstaller removes that copy; QUILLVAN and DUSKFEN stay, as they existed
// before the installation.
TEST_F(Qvuninst, AFileTheInstallationOverwroteIsRemovedAndDirectoriesItFoundStay) {
  // The player had a readme of their own where the game goes; the
  // installation replaced it with the game's, so it is the game's file
  // that the uninstallation finds and removes. The directories existed
  // before and stay.
  write_host(machine.host_c(std::string(DESTINATION) + "\\readme.txt"), "an older readme");
  Tree expected = machine_state();
  expected.erase("QUILLVAN/DUSKFEN/readme.txt");
  install("small");
  const RunResult result = machine.run_command_line(uninstall_string() + " -silent");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(machine_state(), expected);
}

// Answering no ends with status 2, not 1, and leaves the installed state as it was.
TEST_F(Qvuninst, DecliningRemovesNothing) {
  install("small");
  const Tree installed = machine_state();
  const RunResult result = machine.run_command_line(uninstall_string(), "no");
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("Nothing was removed."), std::string::npos) << result.output;
  EXPECT_EQ(machine_state(), installed);
}

TEST_F(Qvuninst, RefusesLogsItCannotTrustAndRemovesNothing) {
  install("small");
  // A real win.ini gives the cases that point outside the destination something to remove, so a
  // wrongly accepted log would change the machine state.
  write_host(machine.host_c("C:\\windows\\win.ini"), "[windows]\n");
  const std::string log = read_file(log_file());
  // The end marker with its CRLF; body is the log without it, so each case can add one line and
  // then close the log again.
  const std::string end = "-- Log End--\r\n";
  ASSERT_TRUE(log.ends_with(end));
  const std::string body = log.substr(0, log.size() - end.size());
  // Each case alters one thing; the NUL case builds its string with an explicit length of 30, as a
  // plain literal would stop at the NUL.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"truncated", log.substr(0, log.size() / 2)},
      {"no end line", body},
      {"text after the end", log + "Copied C:\\QUILLVAN\\DUSKFEN\\game.exe\r\n"},
      {"not a log", "Copied C:\\QUILLVAN\\DUSKFEN\\game.exe\r\n"},
      {"unknown entry", body + "Deleted C:\\QUILLVAN\\DUSKFEN\\game.exe\r\n" + end},
      {"a NUL byte", body + std::string("Copied C:\\QUILLVAN\\DUSKFEN\\x\0y", 30) + "\r\n" + end},
      {"file outside the destination", body + "Copied C:\\windows\\win.ini\r\n" + end},
      {"climbing out with ..", body + "Copied C:\\QUILLVAN\\DUSKFEN\\..\\..\\windows\\win.ini\r\n" + end},
      {"relative path", body + "Copied readme.txt\r\n" + end},
      {"network path", body + "Copied \\\\server\\share\\x\r\n" + end},
      {"drive that does not exist", body + "MadeDir Q:\\QUILLVAN\\DUSKFEN\r\n" + end},
      {"drive root", body + "MadeDir C:\\\r\n" + end},
      {"directory elsewhere", body + "MadeDir C:\\windows\r\n" + end},
      {"shortcut outside the Start menu", body + "MadeShortcut C:\\windows\\win.ini\r\n" + end},
      {"key outside the machine hive", body + "AddedRegKey \\\\HKEY_CURRENT_USER\\Software\\X\r\n" + end},
      {"key outside SOFTWARE", body + "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\System\\Setup\r\n" + end},
      {"overlong line", body + "Copied C:\\QUILLVAN\\DUSKFEN\\" + std::string(600, 'a') + "\r\n" + end},
  };
  // Every bad log must be refused before the question is asked: status 1, the confirmation text
  // absent and the machine unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_host(log_file(), c.text);
    const Tree installed = machine_state();
    const RunResult result = machine.run_command_line(uninstall_string(), "yes,ok");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("Nothing was removed."), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Do you want to remove"), std::string::npos) << result.output;
    EXPECT_EQ(machine_state(), installed);
  }
  // A log put into the Windows directory would make it the destination.
  write_host(machine.host_c("C:\\windows\\uninst.log"), body + "Copied C:\\windows\\win.ini\r\n" + end);
  {
    const Tree installed = machine_state();
    // Started directly, because the registered command names the real log; the refusal must
    // mention the Windows directory.
    const RunResult result =
        machine.run_command_line("C:\\windows\\qvuninst.exe -fC:\\windows\\uninst.log -silent");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("Windows directory"), std::string::npos) << result.output;
    EXPECT_EQ(machine_state(), installed);
  }
  // The log as the installer wrote it is still accepted.
  write_host(log_file(), log);
  // The untouched log still uninstalls, and the log itself is removed, so the refusals above did
  // not depend on a broken installation.
  const RunResult result = machine.run_command_line(uninstall_string() + " -silent");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(log_file()));
}

TEST_F(Qvuninst, WhileWineOwnsTheRegistryNothingIsRemoved) {
  install("small");
  const std::string parent = (machine.root() / "wine-private").string();
  // The file placed in the prefix names the directory under which the fake server is started.
  write_host(machine.prefix() / "wineserver", parent + "\n");
  const std::string command = uninstall_string() + " -silent";
  {
    // The fake server lives only inside this block; while it exists the uninstaller must refuse
    // with status 1 and change nothing.
    test_support::FakeServer server(parent + "/" + test_support::server_dir_name(machine.prefix().string()));
    const Tree installed = machine_state();
    const RunResult result = machine.run_command_line(command);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("Wine is running for the prefix"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Nothing was removed."), std::string::npos) << result.output;
    EXPECT_EQ(machine_state(), installed);
  }
  // With the server gone at the closing brace, the same command now succeeds and removes the log.
  const RunResult result = machine.run_command_line(command);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(log_file()));
}

TEST_F(Qvuninst, AMissingLogIsRefused) {
  install("small");
  fs::remove(log_file());
  const Tree installed = machine_state();
  // With the log removed, the run must stop with status 1 and report that the file does not exist,
  // leaving every installed file in place.
  const RunResult result = machine.run_command_line(uninstall_string() + " -silent");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("there is no such file"), std::string::npos) << result.output;
  EXPECT_EQ(machine_state(), installed);
}

} // namespace
