// The product's registry entries: keys created parents first and logged,
// the App Paths and Uninstall values, and the settings they come from.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "installer/registry_entries.h"
#include "installer/state.h"
#include "installer/support_transfer.h"
#include "installer/uninstall_log.h"
#include "os/registry.h"

namespace {

using test_support::messages;
using test_support::TransferTest;

// The lines the registry code passed to its logger; SetUp clears it before each test.
std::vector<std::string> logged;

// A printf-style logger. vsnprintf cuts a line at 511 characters, but the function returns the
// full length the line would have had.
int record(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  logged.emplace_back(line);
  return length;
}

// Reads a string value under HKEY_LOCAL_MACHINE. The marker strings show whether the key or the
// value was missing, and an empty name reads the key's default value.
std::string value_of(const std::string& key_path, const std::string& name) {
  os::RegKey key;
  if (os::reg_open_key(os::reg_root(os::Hive::local_machine), key_path, key) != os::Error::none) {
    return "<no key>";
  }
  std::string value;
  return os::reg_query_string(key, name, value) == os::Error::none ? value : "<no value>";
}

bool key_exists(const std::string& key_path) {
  os::RegKey key;
  return os::reg_open_key(os::reg_root(os::Hive::local_machine), key_path, key) == os::Error::none;
}

// The tests create keys below SOFTWARE, so SetUp first checks that this parent is there.
class Registry : public TransferTest {
protected:
  void SetUp() override {
    TransferTest::SetUp();
    logged.clear();
    // A new prefix has HKLM\Software, as every Windows machine does.
    ASSERT_TRUE(key_exists("SOFTWARE"));
  }
};

// Only the missing keys below SOFTWARE are created, parents first, and each is logged with its
// full path. The trailing backslash is dropped from the path. Opening an existing key matches
// case-insensitively and logs nothing. An empty path opens the root itself with 1, while a new
// top-level key under HKLM cannot be made, so "NOROOT" fails with 0.
TEST_F(Registry, KeysAreCreatedAndLoggedParentsFirst) {
  reg_set_logger(record);
  os::RegKey key;
  EXPECT_EQ(reg_open_or_create(os::Hive::local_machine, "SOFTWARE\\Acme\\Game\\1.0\\", &key), 1);
  // The existing part keeps the case it was stored with.
  EXPECT_EQ(key.path, "Software\\Acme\\Game\\1.0");
  EXPECT_EQ(logged,
            (std::vector<std::string>{"AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme",
                                      "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Game",
                                      "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Game\\1.0"}));
  // Existing keys are opened, neither created nor logged.
  logged.clear();
  EXPECT_EQ(reg_open_or_create(os::Hive::local_machine, "SOFTWARE\\Acme\\Other", nullptr), 1);
  EXPECT_EQ(logged, std::vector<std::string>{"AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Other"});
  logged.clear();
  EXPECT_EQ(reg_open_or_create(os::Hive::local_machine, "software\\acme", nullptr), 1);
  EXPECT_TRUE(logged.empty());
  // A key path without a parent that can be made fails.
  EXPECT_EQ(reg_open_or_create(os::Hive::local_machine, "", nullptr), 1); // the root itself opens
  EXPECT_EQ(reg_open_or_create(os::Hive::local_machine, "NOROOT", nullptr), 0);
  EXPECT_TRUE(logged.empty());
}

// The default value is the program's full path, and "Path" is the destination as it is given. For
// "D:\\" no second backslash is added before game.exe. The company, product and version key is
// created as well.
TEST_F(Registry, AppPathsNameTheProgramAndTheDestination) {
  const struct {
    const char* destination;
    const char* program;
  } cases[] = {
      {"C:\\GAMES\\X", "C:\\GAMES\\X\\game.exe"},
      {"D:\\", "D:\\game.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(register_app("Acme", "Game", "1.0", c.destination, "game.exe"), 1);
    const std::string key = std::string(APP_PATHS_KEY) + "\\game.exe";
    EXPECT_EQ(value_of(key, ""), c.program);
    EXPECT_EQ(value_of(key, "Path"), c.destination);
  }
  EXPECT_TRUE(key_exists("SOFTWARE\\Acme\\Game\\1.0"));
}

// uninstall_command joins the directory it is given, qvuninst.exe and -f with the log in the
// destination. register_uninstall uses the prefix's own Windows directory, which is stored as
// C:\windows.
TEST_F(Registry, UninstallStringStartsTheUninstallerOnTheLog) {
  EXPECT_EQ(uninstall_command("C:\\WINDOWS", "C:\\GAMES\\X"),
            "C:\\WINDOWS\\qvuninst.exe -fC:\\GAMES\\X\\uninst.log");
  EXPECT_EQ(register_uninstall("Game", "C:\\GAMES\\X"), 1);
  const std::string key = std::string(UNINSTALL_KEY) + "\\Game";
  EXPECT_EQ(value_of(key, "DisplayName"), "Game");
  EXPECT_EQ(value_of(key, "UninstallString"), "C:\\windows\\qvuninst.exe -fC:\\GAMES\\X\\uninst.log");
}

// A registry file that cannot be parsed, reloaded by reg_reset, makes key creation fail.
// register_uninstall then reports the key it could not make and returns 0, and register_app fails
// too.
TEST_F(Registry, AnUninstallKeyThatCannotBeMadeIsReported) {
  prepare("", {});
  test_support::write_host_file(prefix() + "/system.reg", "not a registry file\n");
  os::reg_reset();
  EXPECT_EQ(register_uninstall("Game", "C:\\GAMES\\X"), 0);
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "ErrCreateRegKey Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game"});
  EXPECT_EQ(register_app("Acme", "Game", "1.0", "C:\\GAMES\\X", "game.exe"), 0);
}

// Each round empties one of the four values but keeps its key, so "Company=Acme\n" becomes
// "Company=\n". An empty value counts as missing: one message, and no company or uninstall key is
// made. TearDown and SetUp give each round a fresh prefix.
TEST_F(Registry, InstallRegistryEntriesNeedsAllFourSettings) {
  const std::string all = "[Registry Settings]\nTitle=Game\nCompany=Acme\nExecutable=game.exe\nVersion=1.0\n";
  for (const char* missing : {"Title=Game\n", "Company=Acme\n", "Executable=game.exe\n", "Version=1.0\n"}) {
    SCOPED_TRACE(missing);
    TearDown();
    SetUp();
    std::string settings = all;
    settings.replace(settings.find(missing), std::string(missing).size(),
                     std::string(missing).substr(0, std::string(missing).find('=') + 1) + "\n");
    prepare("", {}, "C:\\GAMES\\X", settings);
    install_registry_entries();
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Some registry entries are missing in the settings file!"});
    EXPECT_FALSE(key_exists("SOFTWARE\\Acme"));
    EXPECT_FALSE(key_exists(std::string(UNINSTALL_KEY) + "\\Game"));
  }
}

} // namespace
