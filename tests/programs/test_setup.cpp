// The setup stub, run as the disc runs it: a copy of the real program beside
// a stand-in "grinstall.exe", in a fresh prefix per test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "os/machine.h"
#include "os/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* REFUSAL = "Setup: Sorry, this version of Windows is not supported by this product.\n";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Setup : public testing::Test {
protected:
  void SetUp() override {
    machine.emplace(test_support::PrefixMaker::program);
    root = machine->root();
    prefix = machine->prefix();
    disc = root / "disc";
    elsewhere = root / "elsewhere";
    record = root / "record";
    errors = root / "errors";
    fs::create_directories(disc);
    fs::create_directories(elsewhere);
    fs::copy_file(DISC_BIN_DIR "/setup", disc / "setup");
    // The first run creates the prefix (as win95); with no installer beside
    // it, it ends quietly.
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(read_file(errors), "");
    ASSERT_TRUE(fs::exists(prefix / "user.reg"));
  }
  void TearDown() override { machine.reset(); }

  // The stand-in records where and how it was started, takes a moment and
  // records that it ended, so that a setup that did not wait is caught.
  void install_stand_in() const {
    const fs::path path = disc / "grinstall.exe";
    std::ofstream(path) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '"
                        << record.string() << "'\nsleep 0.3\necho ended >> '" << record.string()
                        << "'\nexit 3\n";
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  // Sets HKCU\Software\Wine "Version"; an empty name removes the value.
  void set_version(const std::string& name) const {
    setenv("WINEPREFIX", prefix.c_str(), 1);
    os::machine_stop();
    os::RegKey key;
    bool created = false;
    ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::current_user), "Software\\Wine", key, created),
              os::Error::none);
    if (name.empty()) {
      ASSERT_EQ(os::reg_delete_value(key, "Version"), os::Error::none);
    } else {
      ASSERT_EQ(os::reg_set_string(key, "Version", name), os::Error::none);
    }
    os::machine_stop();
    unsetenv("WINEPREFIX");
  }

  // Runs disc/setup from `elsewhere` with the arguments; its standard error
  // goes to `errors`. The exit status, or -1 when it did not exit.
  int run(const std::vector<std::string>& args = {}) const {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("WINEPREFIX", prefix.c_str(), 1);
      unsetenv("DISC_MESSAGE_BOX_ANSWERS");
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0 || chdir(elsewhere.c_str()) != 0) {
        _exit(126);
      }
      const std::string program = (disc / "setup").string();
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
      }
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::optional<test_support::TempPrefix> machine;
  fs::path root, prefix, disc, elsewhere, record, errors;
};

struct VersionCase {
  const char* version;
  bool starts_installer;
};

class SetupOnVersion : public Setup, public testing::WithParamInterface<VersionCase> {};

TEST_P(SetupOnVersion, StartsTheInstallerOnlyOnTheWindows95Family) {
  install_stand_in();
  set_version(GetParam().version);
  EXPECT_EQ(run(), 0);
  if (GetParam().starts_installer) {
    // Started from setup's own directory, in setup's working directory, with
    // no arguments, and waited for.
    EXPECT_EQ(read_file(record), elsewhere.string() + "\nended\n");
    EXPECT_EQ(read_file(errors), "");
  } else {
    EXPECT_FALSE(fs::exists(record)) << "the installer was started";
    EXPECT_EQ(read_file(errors), REFUSAL);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SetupOnVersion,
                         testing::Values(VersionCase{"win95", true}, VersionCase{"win98", true},
                                         VersionCase{"winme", true}, VersionCase{"win31", false},
                                         VersionCase{"nt351", false}, VersionCase{"nt40", false},
                                         VersionCase{"winxp", false},
                                         VersionCase{"", false}), // no Version value: Wine's default, win10
                         [](const testing::TestParamInfo<VersionCase>& info) {
                           return std::string(*info.param.version ? info.param.version : "default");
                         });

TEST_F(Setup, IgnoresItsArguments) {
  install_stand_in();
  EXPECT_EQ(run({"-c=other.ini", "grinstall.exe", "/d=x.dat"}), 0);
  EXPECT_EQ(read_file(record), elsewhere.string() + "\nended\n");

  set_version("nt40");
  fs::remove(record);
  EXPECT_EQ(run({"anything"}), 0);
  EXPECT_FALSE(fs::exists(record));
  EXPECT_EQ(read_file(errors), REFUSAL);
}

TEST_F(Setup, UnknownVersionIsReportedAndNothingStarts) {
  install_stand_in();
  set_version("dos622");
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(fs::exists(record));
  const std::string said = read_file(errors);
  EXPECT_NE(said.find("setup: cannot tell which version of Windows this is"), std::string::npos) << said;
  EXPECT_NE(said.find("dos622"), std::string::npos) << said;
}

TEST_F(Setup, InstallerThatCannotStartIsSilent) {
  // Not a program: the start fails, and the user hears nothing of it.
  std::ofstream(disc / "grinstall.exe") << "not a program\n";
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file(errors), "");
}

} // namespace
