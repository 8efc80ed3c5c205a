/*
 * Reads "-c=" and "/c=" style arguments into the options; a later occurrence of a letter
 * overwrites an earlier one. Null entries are read as empty.
 */
#include "autorun/options.h"

#include <string_view>

#include "os/ascii.h"

namespace {
constexpr std::size_t MAX_VALUE = 259;
}

void autorun_read_options(int count, const char* const* items, AutorunOptions& options) {
  for (int i = 0; i < count; ++i) {
    const std::string_view arg = items[i] ? items[i] : "";
    // At least three characters guarantee that arg[2] exists. "-d=" alone gives an empty value.
    if (arg.size() < 3 || (arg[0] != '-' && arg[0] != '/') || arg[2] != '=') {
      continue;
    }
    const std::string_view value = arg.substr(3);
    if (value.size() > MAX_VALUE) {
      continue;
    }
    const char letter = os::ascii_lower(arg[1]);
    if (letter == 'c') {
      options.settings = value;
    } else if (letter == 'd') {
      options.database = value;
    }
  }
}
