#include "os/shell.h"

#include "os/ascii.h"
#include "os/error.h"
#include "os/file.h"
#include "os/machine.h"
#include "os/path.h"
#include "os/registry.h"

namespace os {

namespace {

std::string default_programs_folder() {
  return "C:\\users\\" + machine_user() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
}

// The stored "Programs" value, the default when the key or the value is
// missing, or nothing (last error set) when the registry cannot be read.
bool programs_folder_name(std::string& out) {
  RegKey key;
  Error error = reg_open_key(reg_root(Hive::current_user), SHELL_FOLDERS_KEY, key);
  if (error == Error::none) {
    error = reg_query_string(key, "Programs", out);
  }
  if (error == Error::file_not_found) {
    out = default_programs_folder();
    return true;
  }
  if (error != Error::none) {
    if (last_error() != error) {
      set_last_error(error, Errno::invalid, "the Programs shell folder cannot be read from the registry");
    }
    return false;
  }
  if (out.empty()) {
    out = default_programs_folder();
  }
  return true;
}

} // namespace

int shell_create_directory(std::string_view win_path) {
  const std::optional<std::string> full = path_full(win_path);
  if (!full) {
    return -1;
  }
  // "C:\A\B" is created as "C:\A" then "C:\A\B"; the root "C:\" is never
  // created, only checked.
  const std::string& path = *full;
  std::size_t end = path.find('\\');
  if (end == std::string::npos) {
    set_last_error(Error::invalid_name, Errno::invalid, "not a full path: " + path);
    return -1;
  }
  if (path_kind(path.substr(0, end + 1)) != PathKind::directory) {
    set_last_error(Error::path_not_found, Errno::no_entry, "no such drive: " + path.substr(0, end + 1));
    return -1;
  }
  while (end != std::string::npos && end + 1 < path.size()) {
    end = path.find('\\', end + 1);
    const std::string level = path.substr(0, end);
    switch (path_kind(level)) {
    case PathKind::directory:
      continue;
    case PathKind::file:
      set_last_error(Error::already_exists, Errno::exists, "a file is in the way: " + level);
      return -1;
    case PathKind::missing:
      if (dir_create(level) != 0 && path_kind(level) != PathKind::directory) {
        return -1;
      }
      break;
    }
  }
  return 0;
}

int shell_programs_folder(std::string& out) {
  std::string folder;
  if (!programs_folder_name(folder)) {
    return -1;
  }
  // A relative value would depend on the current directory: refuse it
  // rather than create a Start menu wherever the program happens to run.
  const bool on_drive = folder.size() >= 3 && ascii_is_letter(folder[0]) && folder[1] == ':' &&
                        (folder[2] == '\\' || folder[2] == '/');
  if (!on_drive) {
    set_last_error(Error::path_not_found, Errno::no_entry,
                   "the Programs shell folder is not a full path: " + folder);
    return -1;
  }
  if (shell_create_directory(folder) != 0) {
    return -1;
  }
  clear_last_error();
  out = std::move(folder);
  return 0;
}

} // namespace os
