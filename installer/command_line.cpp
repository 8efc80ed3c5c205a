/*
 * Walks the installer's arguments once, from item 1, storing each -c= and -d= name into the shared
 * installer state, and stops at -h or -? once the usage box has been shown.
 */
#include "installer/command_line.h"

#include <string_view>

#include "foundation/debug.h"
#include "installer/front_end.h"
#include "installer/state.h"

bool installer_parse_command_line(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    // A null item counts as empty. Items shorter than two characters, or not starting with a
    // hyphen or slash, are skipped, so a lone "-" is ignored.
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) {
      continue;
    }
    const std::string_view option = arg.substr(1);
    if (option.starts_with("c=")) {
      installer_set_text(installer.settings_name, option.substr(2));
      dbg_print("Using script file '%s'\n", installer.settings_name.c_str());
    } else if (option.starts_with("d=")) {
      installer_set_text(installer.database_name, option.substr(2));
      dbg_print("Using database file '%s'\n", installer.database_name.c_str());
    } else if (option[0] == 'h' || option[0] == '?') {
      installer_usage(argv[0]);
      return false;
    }
  }
  return true;
}

void installer_usage(const char* program) {
  const std::string_view path = program ? program : "";
  // Only a backslash counts as a separator, so a path written with forward slashes is shown whole.
  const std::size_t slash = path.rfind('\\');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  sys_message("Run %.*s to install.", static_cast<int>(name.size()), name.data());
}
