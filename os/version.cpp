#include "os/version.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "os/ascii.h"
#include "os/error.h"
#include "os/registry.h"

namespace os {
namespace {

struct KnownVersion {
  std::string_view name;
  Platform platform;
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t build; // on the 9x family the high word repeats major.minor
  std::string_view service_pack;
};

// The names winecfg writes, with what GetVersionExA reports for each to a
// program without a compatibility manifest (so Windows 8.1 and later say
// 6.2 build 9200). win31 is Wine's Win32s emulation.
constexpr std::array<KnownVersion, 18> VERSIONS = {{
    {"win31", Platform::win32s, 3, 10, 0, "Win32s 1.3"},
    {"win95", Platform::windows, 4, 0, 0x040003B6, ""},
    {"win98", Platform::windows, 4, 10, 0x040A08AE, " A "},
    {"winme", Platform::windows, 4, 90, 0x045A0BB8, " "},
    {"nt351", Platform::nt, 3, 51, 1057, "Service Pack 5"},
    {"nt40", Platform::nt, 4, 0, 1381, "Service Pack 6a"},
    {"win2k", Platform::nt, 5, 0, 2195, "Service Pack 4"},
    {"winxp", Platform::nt, 5, 1, 2600, "Service Pack 3"},
    {"winxp64", Platform::nt, 5, 2, 3790, "Service Pack 2"},
    {"win2003", Platform::nt, 5, 2, 3790, "Service Pack 2"},
    {"vista", Platform::nt, 6, 0, 6002, "Service Pack 2"},
    {"win2008", Platform::nt, 6, 0, 6002, "Service Pack 2"},
    {"win7", Platform::nt, 6, 1, 7601, "Service Pack 1"},
    {"win2008r2", Platform::nt, 6, 1, 7601, "Service Pack 1"},
    {"win8", Platform::nt, 6, 2, 9200, ""},
    {"win81", Platform::nt, 6, 2, 9200, ""},
    {"win10", Platform::nt, 6, 2, 9200, ""},
    {"win11", Platform::nt, 6, 2, 9200, ""},
}};

// Wine's own default when the prefix names no version.
constexpr std::string_view DEFAULT_VERSION = "win10";


const KnownVersion* find_version(std::string_view name) {
  for (const KnownVersion& version : VERSIONS)
    if (ascii_equal_ignoring_case(version.name, name))
      return &version;
  return nullptr;
}

// The value's text, with `present` false when the key or value is absent.
// Other failures (a damaged file) come back as an error.
Error read_string(Hive hive, std::string_view path, std::string_view name, std::string& out, bool& present) {
  present = false;
  RegKey key;
  Error error = reg_open_key(reg_root(hive), path, key);
  if (error == Error::file_not_found)
    return Error::none;
  if (error != Error::none)
    return error;
  error = reg_query_string(key, name, out);
  if (error == Error::file_not_found)
    return Error::none;
  if (error == Error::none)
    present = true;
  return error;
}

} // namespace

bool version_get(VersionInfo& out) {
  std::string name;
  bool present = false;
  Error error = read_string(Hive::current_user, "Software\\Wine", "Version", name, present);
  if (error == Error::invalid_parameter) {
    set_last_error(Error::invalid_parameter, Errno::invalid,
                   "HKEY_CURRENT_USER\\Software\\Wine \"Version\" is not a text value");
    return false;
  }
  if (error != Error::none)
    return false;
  const KnownVersion* version = find_version(present ? std::string_view(name) : DEFAULT_VERSION);
  if (version == nullptr) {
    set_last_error(Error::invalid_parameter, Errno::invalid,
                   "HKEY_CURRENT_USER\\Software\\Wine \"Version\" names an unknown Windows version: \"" +
                       name + "\"");
    return false;
  }
  out.size = 148;
  out.platform = version->platform;
  out.major = version->major;
  out.minor = version->minor;
  out.build = version->build;
  out.service_pack = std::string(version->service_pack);
  clear_last_error();
  return true;
}

bool user_is_administrator() {
  std::string answer;
  bool present = false;
  Error error =
      read_string(Hive::local_machine, "Software\\Wine\\DiscSuite", "Administrator", answer, present);
  // As with a token that cannot be read, a registry that cannot be read
  // means no administrator.
  if (error != Error::none)
    return false;
  if (!present)
    return true;
  std::string_view word = answer;
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t'))
    word.remove_prefix(1);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t'))
    word.remove_suffix(1);
  return !(ascii_equal_ignoring_case(word, "no") || ascii_equal_ignoring_case(word, "0") ||
           ascii_equal_ignoring_case(word, "false"));
}

} // namespace os
