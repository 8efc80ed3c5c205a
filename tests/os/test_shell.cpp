// The user's Programs folder: where the registry says, else where a fresh
// Wine prefix puts it, and always there afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_prefix.h"
#include "os/error.h"
#include "os/file.h"
#include "os/machine.h"
#include "os/registry.h"
#include "os/shell.h"

namespace {

using test_support::PrefixTest;

// Opens or creates SHELL_FOLDERS_KEY under the current user and sets Programs. An ASSERT failure
// returns only from this helper, so the caller carries on.
void set_programs_value(std::string_view value) {
  os::RegKey key;
  bool created = false;
  ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::current_user), os::SHELL_FOLDERS_KEY, key, created),
            os::Error::none);
  ASSERT_EQ(os::reg_set_string(key, "Programs", value), os::Error::none);
}

// This is the folder expected when the registry names none; it depends on the prefix's user name.
std::string wine_default() {
  return "C:\\users\\" + os::machine_user() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
}

class ShellFolderTest : public PrefixTest {};

// The registry value is used exactly as given, and the directory is created on the host.
TEST_F(ShellFolderTest, TakenFromTheRegistryAndCreated) {
  set_programs_value("C:\\Menu\\Start\\Programs");
  std::string folder;
  ASSERT_EQ(os::shell_programs_folder(folder), 0) << os::last_error_text();
  EXPECT_EQ(folder, "C:\\Menu\\Start\\Programs");
  EXPECT_EQ(os::path_kind(folder), os::PathKind::directory);
  // C: maps to drive_c under the prefix.
  EXPECT_TRUE(std::filesystem::is_directory(prefix.prefix() + "/drive_c/Menu/Start/Programs"));
  // A second call finds it made.
  ASSERT_EQ(os::shell_programs_folder(folder), 0);
  EXPECT_EQ(folder, "C:\\Menu\\Start\\Programs");
}

TEST_F(ShellFolderTest, WineDefaultWhenTheRegistryNamesNone) {
  struct Case {
    const char* what;
    void (*setup)(const test_support::TempPrefix&);
  };
  const Case cases[] = {
      {"value deleted",
       [](const test_support::TempPrefix&) {
         os::RegKey key;
         ASSERT_EQ(os::reg_open_key(os::reg_root(os::Hive::current_user), os::SHELL_FOLDERS_KEY, key),
                   os::Error::none);
         ASSERT_EQ(os::reg_delete_value(key, "Programs"), os::Error::none);
       }},
      {"value empty", [](const test_support::TempPrefix&) { set_programs_value(""); }},
      {"no such key",
       [](const test_support::TempPrefix& p) {
         // This user.reg has only the header and no keys. restart makes the registry load it.
         test_support::write_host_file(p.prefix() + "/user.reg",
                                       "WINE REGISTRY Version 2\n"
                                       ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n");
         p.restart();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The users tree is removed before each case, so the directory check shows that this call
    // created the folder.
    std::filesystem::remove_all(prefix.prefix() + "/drive_c/users");
    c.setup(prefix);
    std::string folder;
    ASSERT_EQ(os::shell_programs_folder(folder), 0) << os::last_error_text();
    EXPECT_EQ(folder, wine_default());
    EXPECT_EQ(os::path_kind(folder), os::PathKind::directory);
  }
}

// Each value that names no place to create the folder gives -1 and a set error, and leaves the
// output untouched.
TEST_F(ShellFolderTest, UnusableValuesAreRefused) {
  // A regular file stands where a directory level is needed, which gives already_exists.
  ASSERT_EQ(os::dir_create("C:\\blocker"), 0);
  os::File* file = os::file_open("C:\\blocker\\file", "w");
  ASSERT_NE(file, nullptr);
  os::file_close(file);
  const std::pair<const char*, os::Error> cases[] = {
      {"Start Menu\\Programs", os::Error::path_not_found}, // relative: would depend on the current directory
      {"Q:\\Start Menu\\Programs", os::Error::path_not_found}, // a drive that does not exist
      {"C:\\blocker\\file\\Programs", os::Error::already_exists},
  };
  for (const auto& [value, error] : cases) {
    set_programs_value(value);
    std::string folder = "untouched";
    EXPECT_EQ(os::shell_programs_folder(folder), -1) << value;
    EXPECT_EQ(os::last_error(), error) << value;
    EXPECT_EQ(folder, "untouched") << value;
  }
  // The 303-character path is refused with filename_too_long.
  set_programs_value("C:\\" + std::string(300, 'p'));
  std::string folder;
  EXPECT_EQ(os::shell_programs_folder(folder), -1);
  EXPECT_EQ(os::last_error(), os::Error::filename_too_long);
}

// A user.reg that cannot be parsed is reported as registry_corrupt, with no fallback to the
// default.
TEST_F(ShellFolderTest, DamagedRegistryIsAnErrorNotTheDefault) {
  test_support::write_host_file(prefix.prefix() + "/user.reg", "this is not a registry file\n");
  prefix.restart();
  std::string folder;
  EXPECT_EQ(os::shell_programs_folder(folder), -1);
  EXPECT_EQ(os::last_error(), os::Error::registry_corrupt);
  EXPECT_TRUE(folder.empty());
}

TEST_F(ShellFolderTest, CreateDirectoryMakesEveryLevel) {
  EXPECT_EQ(os::shell_create_directory("C:\\one\\two\\three"), 0);
  EXPECT_EQ(os::path_kind("C:\\one\\two\\three"), os::PathKind::directory);
  // A trailing backslash, a path that already exists and the bare drive root all succeed.
  EXPECT_EQ(os::shell_create_directory("C:\\one\\two\\"), 0); // already there
  EXPECT_EQ(os::shell_create_directory("C:\\"), 0);
}

} // namespace
