/*
 * Writes the product's registry keys under HKEY_LOCAL_MACHINE, creating missing parent keys
 * recursively. install_registry_entries reads four [Registry Settings] texts and points the key
 * logger at the uninstall log. It then runs register_app and register_uninstall inside one
 * registry batch. Both go through reg_open_or_create, which reports each new key to the file-level
 * logger pointer shared by all calls.
 */
#include "installer/registry_entries.h"

#include <array>
#include <string>

#include "foundation/debug.h"
#include "installer/front_end.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_format.h"
#include "installer/uninstall_log.h"
#include "os/path.h"
#include "os/path_join.h"

namespace {

RegLogger reg_logger = nullptr;

std::string join_key(std::string_view base, std::string_view name) {
  return os::path_join(base, name);
}

bool present(const char* text) {
  return text != nullptr && text[0] != '\0';
}

void report_key_not_made(const std::string& path) {
  std::array<char, 1024> shown{};
  format_checked(shown, "s", strings_get("ErrCreateRegKey"), path.c_str());
  install_message("%s", shown.data());
}

} // namespace

void reg_set_logger(RegLogger logger) {
  reg_logger = logger;
}

int reg_open_or_create(os::Hive root, std::string_view path_text, os::RegKey* out) {
  std::string path(path_text);
  // Dropping a trailing backslash makes the rfind below find the parent's separator rather than
  // the end of the path.
  if (path.ends_with('\\')) {
    path.pop_back();
  }
  const os::RegKey root_key = os::reg_root(root);
  // The loop runs at most twice: a failed open creates the key and the second pass opens it, while
  // a second failed open returns 0 instead of creating again.
  for (bool created_here = false;; created_here = true) {
    os::RegKey key;
    if (os::reg_open_key(root_key, path, key) == os::Error::none) {
      if (out != nullptr) {
        *out = key;
      }
      return 1;
    }
    if (created_here) {
      return 0; // created, yet it does not open
    }
    // A path with no backslash has no parent to make, so a missing top-level key fails; otherwise
    // the parent is made first, recursively, which logs ancestors before this key.
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos ||
        !reg_open_or_create(root, std::string_view(path).substr(0, slash), nullptr)) {
      return 0;
    }
    bool created = false;
    // A key that the create call reports as already existing also gives 0.
    if (os::reg_create_key(root_key, path, key, created) != os::Error::none || !created) {
      return 0;
    }
    if (reg_logger != nullptr) {
      reg_logger("AddedRegKey \\\\HKEY_LOCAL_MACHINE\\%s", path.c_str());
    }
  }
}

int register_app(std::string_view company, std::string_view title, std::string_view version,
                 std::string_view destination, std::string_view executable) {
  const std::string product = join_key(join_key(join_key("SOFTWARE", company), title), version);
  if (!reg_open_or_create(os::Hive::local_machine, product, nullptr)) {
    return 0;
  }
  os::RegKey app;
  if (!reg_open_or_create(os::Hive::local_machine, join_key(APP_PATHS_KEY, executable), &app)) {
    return 0;
  }
  const std::string program = os::path_join(destination, executable);
  const bool set = os::reg_set_string(app, "", program) == os::Error::none &&
                   os::reg_set_string(app, "Path", destination) == os::Error::none;
  return set ? 1 : 0;
}

std::string uninstall_command(std::string_view windows_directory, std::string_view destination) {
  std::string command = os::path_join(windows_directory.substr(0, INSTALLER_TEXT_MAX), UNINSTALLER_NAME);
  command += " -f";
  // The log path follows -f with no space between them, so the command reads as the uninstaller's
  // path, then " -f", then the destination joined with the log file name.
  command += os::path_join(destination, ULOG_FILE_NAME);
  return command;
}

int register_uninstall(std::string_view title, std::string_view destination) {
  const std::string path = join_key(UNINSTALL_KEY, title);
  os::RegKey key;
  if (!reg_open_or_create(os::Hive::local_machine, path, &key)) {
    report_key_not_made(path);
    return 0;
  }
  const std::string command = uninstall_command(os::windows_directory(), destination);
  const bool set = os::reg_set_string(key, "DisplayName", title) == os::Error::none &&
                   os::reg_set_string(key, "UninstallString", command) == os::Error::none;
  return set ? 1 : 0;
}

void install_registry_entries() {
  const char* title = settings_text("Registry Settings", "Title");
  const char* company = settings_text("Registry Settings", "Company");
  const char* executable = settings_text("Registry Settings", "Executable");
  const char* version = settings_text("Registry Settings", "Version");
  if (!present(title) || !present(company) || !present(executable) || !present(version)) {
    install_message("Some registry entries are missing in the settings file!");
    return;
  }
  dbg_print("Adding registry keys...\n");
  reg_set_logger(ulog_printf);
  // The keys and values go to the registry file in one write, not one
  // each; a refusal to begin shows in the first change.
  os::reg_batch_begin();
  register_app(company, title, version, installer.dest_dir, executable);
  const bool uninstall_entry = register_uninstall(title, installer.dest_dir) != 0;
  // ErrCreateRegKey is shown here only when register_uninstall succeeded, because a failing
  // register_uninstall has already shown it.
  if (os::reg_batch_end() != os::Error::none && uninstall_entry) {
    report_key_not_made(join_key(UNINSTALL_KEY, title));
  }
}
