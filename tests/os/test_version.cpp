// The emulated Windows version, the administrator test and the physical
// memory as a 32-bit program sees them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "common/temp_prefix.h"
#include "os/error.h"
#include "os/registry.h"
#include "os/version.h"

namespace {

using os::Error;
using os::Hive;
using os::Platform;

// ASSERT_* inside this void helper returns only from the helper, so a failed registry write does
// not stop the calling test. Any missing keys along the path are created.
void set_value(Hive hive, std::string_view path, std::string_view name, std::string_view value) {
  os::RegKey key;
  bool created = false;
  ASSERT_EQ(os::reg_create_key(os::reg_root(hive), path, key, created), Error::none);
  ASSERT_EQ(os::reg_set_string(key, name, value), Error::none);
}

// version_get reads this HKEY_CURRENT_USER string value.
void set_version(std::string_view name) {
  set_value(Hive::current_user, "Software\\Wine", "Version", name);
}

struct VersionCase {
  const char* name;
  Platform platform;
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t build;
  const char* service_pack;
};

// Each table entry runs as its own test on a PrefixTest, so the Version value one entry writes is
// not seen by another.
class Version : public test_support::PrefixTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(Version, IsReportedAsThatSystemReportsIt) {
  const VersionCase& c = GetParam();
  set_version(c.name);
  os::VersionInfo info;
  ASSERT_TRUE(os::version_get(info)) << os::last_error_text();
  // The size field is expected to be 148 for every name, whatever the platform.
  EXPECT_EQ(info.size, 148u);
  EXPECT_EQ(info.platform, c.platform);
  EXPECT_EQ(info.major, c.major);
  EXPECT_EQ(info.minor, c.minor);
  EXPECT_EQ(info.build, c.build);
  EXPECT_EQ(info.service_pack, c.service_pack);
}

// Names that share a kernel version, such as winxp64 and win2003, must give identical results.
INSTANTIATE_TEST_SUITE_P(Table, Version,
                         testing::Values(VersionCase{"win31", Platform::win32s, 3, 10, 0, "Win32s 1.3"},
                                         VersionCase{"win95", Platform::windows, 4, 0, 0x040003B6, ""},
                                         VersionCase{"win98", Platform::windows, 4, 10, 0x040A08AE, " A "},
                                         VersionCase{"winme", Platform::windows, 4, 90, 0x045A0BB8, " "},
                                         VersionCase{"nt351", Platform::nt, 3, 51, 1057, "Service Pack 5"},
                                         VersionCase{"nt40", Platform::nt, 4, 0, 1381, "Service Pack 6a"},
                                         VersionCase{"win2k", Platform::nt, 5, 0, 2195, "Service Pack 4"},
                                         VersionCase{"winxp", Platform::nt, 5, 1, 2600, "Service Pack 3"},
                                         VersionCase{"winxp64", Platform::nt, 5, 2, 3790, "Service Pack 2"},
                                         VersionCase{"win2003", Platform::nt, 5, 2, 3790, "Service Pack 2"},
                                         VersionCase{"vista", Platform::nt, 6, 0, 6002, "Service Pack 2"},
                                         VersionCase{"win2008", Platform::nt, 6, 0, 6002, "Service Pack 2"},
                                         VersionCase{"win7", Platform::nt, 6, 1, 7601, "Service Pack 1"},
                                         VersionCase{"win2008r2", Platform::nt, 6, 1, 7601, "Service Pack 1"},
                                         VersionCase{"win8", Platform::nt, 6, 2, 9200, ""},
                                         // Without a compatibility manifest 8.1 and later say 6.2.
                                         VersionCase{"win81", Platform::nt, 6, 2, 9200, ""},
                                         VersionCase{"win10", Platform::nt, 6, 2, 9200, ""},
                                         VersionCase{"win11", Platform::nt, 6, 2, 9200, ""},
                                         // winecfg's names are matched without regard to case.
                                         VersionCase{"WinXP", Platform::nt, 5, 1, 2600, "Service Pack 3"}),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                           // The case name becomes the gtest name, so every entry needs a distinct
                           // name made of letters, digits and underscores. WinXP and winxp differ
                           // by case and so count as distinct.
                           return std::string(info.param.name);
                         });

class Machine : public test_support::PrefixTest {};

// With a Version value present, the prefix reports the Windows platform. Once the value is
// removed, the fallback is NT 6.2 build 9200.
TEST_F(Machine, NewPrefixIsWindows95AndNoVersionIsWine8sDefault) {
  os::VersionInfo info;
  ASSERT_TRUE(os::version_get(info));
  EXPECT_EQ(info.platform, Platform::windows);
  EXPECT_EQ(info.build, 0x040003B6u);

  os::RegKey wine;
  ASSERT_EQ(os::reg_open_key(os::reg_root(Hive::current_user), "Software\\Wine", wine), Error::none);
  // Only the value is deleted. The Software\Wine key stays in place.
  ASSERT_EQ(os::reg_delete_value(wine, "Version"), Error::none);
  ASSERT_TRUE(os::version_get(info));
  EXPECT_EQ(info.platform, Platform::nt);
  EXPECT_EQ(info.major, 6u);
  EXPECT_EQ(info.minor, 2u);
  EXPECT_EQ(info.build, 9200u);
}

TEST_F(Machine, UnknownVersionFailsNamingTheValue) {
  // Unknown, empty, leading-space and abbreviated names are all rejected, so version names are not
  // trimmed, unlike the Administrator answers below.
  for (const char* name : {"win96", "", " win95", "nt4"}) {
    set_version(name);
    os::VersionInfo info;
    // The sentinel 77 shows that a failed version_get leaves the output untouched.
    info.major = 77;
    EXPECT_FALSE(os::version_get(info)) << name;
    EXPECT_EQ(os::last_error(), Error::invalid_parameter);
    // The error text must quote the value it rejected, so the empty name shows up as two adjacent
    // double quotes.
    EXPECT_NE(os::last_error_text().find("\"" + std::string(name) + "\""), std::string::npos)
        << os::last_error_text();
    EXPECT_EQ(info.major, 77u);
  }
}

TEST_F(Machine, DamagedUserRegistryFailsTheVersion) {
  // This user.reg has an unclosed section header. restart makes the prefix load it again.
  test_support::write_host_file(prefix.prefix() + "/user.reg",
                                "WINE REGISTRY Version 2\n[Software\\\\Wine\n");
  prefix.restart();
  os::VersionInfo info;
  EXPECT_FALSE(os::version_get(info));
  EXPECT_EQ(os::last_error(), Error::registry_corrupt);
}

TEST_F(Machine, AdministratorUnlessThePrefixSaysOtherwise) {
  EXPECT_TRUE(os::user_is_administrator());
  // False only for no, 0 and false, matched in any case and with surrounding spaces ignored. Any
  // other text, including the empty string and "nope", still means administrator.
  const std::pair<const char*, bool> answers[] = {
      {"no", false},    {"NO", false}, {" No ", false}, {"0", false}, {"false", false},
      {"False", false}, {"yes", true}, {"1", true},     {"", true},   {"nope", true},
  };
  for (const auto& [text, admin] : answers) {
    // This answer lives under HKEY_LOCAL_MACHINE, not the current user hive the version uses.
    set_value(Hive::local_machine, "Software\\Wine\\DiscSuite", "Administrator", text);
    EXPECT_EQ(os::user_is_administrator(), admin) << '"' << text << '"';
  }
  // A registry that cannot be read means no administrator, as a token that
  // cannot be read does.
  test_support::write_host_file(prefix.prefix() + "/system.reg", "not a registry\n");
  // The restart is needed so the damaged system.reg is actually read.
  prefix.restart();
  EXPECT_FALSE(os::user_is_administrator());
}

TEST(Memory, IsTheHostsCappedAtTwoGigabytes) {
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  unsigned long long kilobytes = 0;
  // Each skipped label has the rest of its line discarded, up to 65536 characters, until the
  // MemTotal: entry is reached.
  while (meminfo >> label && label != "MemTotal:")
    meminfo.ignore(1 << 16, '\n');
  ASSERT_TRUE(meminfo >> kilobytes);
  // MemTotal is given in kilobytes. A 16777216 kB host is 17179869184 bytes, which the cap lowers
  // to 2147483647.
  const unsigned long long expected = std::min(kilobytes * 1024, 0x7FFFFFFFull);
  EXPECT_EQ(os::memory_total_physical(), expected);
}

} // namespace
