// A throw-away machine with a disc for installer tests: a fresh Wine prefix
// in a temporary directory, a disc directory outside it mapped as drive E:,
// and archives packed from in-memory members. System message boxes are
// captured instead of shown. Everything the installer leaves open (archive,
// settings, stages, front end) is closed again when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "common/temp_prefix.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class DiscTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Packs `members` ("SETUP.INI", "LISTS\\A.LST", ...) into the archive
  // `name` in the disc's root directory.
  void write_archive(const std::string& name, const std::map<std::string, std::string>& members) const;
  // Packs `members` into the disc's "install.dat", opens it as the installer
  // does (E:\ current) and reads the settings file `settings` from it,
  // closing what an earlier call opened; the test fails when either cannot
  // be opened.
  void open_settings(const std::map<std::string, std::string>& members, const char* settings = "SETUP.INI");

  // Host paths of the disc's root and of the prefix's C: drive.
  const std::string& disc_dir() const { return disc_dir_; }
  std::string drive_c() const { return prefix_ + "/drive_c"; }
  const std::string& prefix() const { return prefix_; }
  // Sets HKCU\Software\Wine "Version" and HKLM\Software\Wine\DiscSuite
  // "Administrator".
  void set_windows(const char* version, bool administrator) const;

  // Every system message box shown: "caption|text|style".
  static std::vector<std::string> boxes;

private:
  std::optional<TempPrefix> machine_;
  std::string prefix_;
  std::string disc_dir_;
};

} // namespace test_support
