#include "disc/qvuninst/uninstall.h"

#include <algorithm>
#include <cstdint>

#include "os/ascii.h"
#include "os/error.h"
#include "os/file.h"
#include "os/path.h"
#include "os/path_join.h"
#include "os/process.h"
#include "os/registry.h"
#include "os/shell.h"

namespace {

constexpr std::string_view UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view APP_PATHS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr std::string_view UNINSTALLER_FILE = "qvuninst.exe";
// No installation's log is anywhere near this large.
constexpr std::int64_t LOG_SIZE_LIMIT = 16 * 1024 * 1024;

bool same_path(std::string_view a, std::string_view b) {
  return os::ascii_equal_ignoring_case(a, b);
}

// `path` is `base` or lies below it (both full paths).
bool within(std::string_view path, std::string_view base) {
  if (base.empty() || path.size() < base.size() || !same_path(path.substr(0, base.size()), base)) {
    return false;
  }
  return path.size() == base.size() || base.back() == '\\' || path[base.size()] == '\\';
}

bool strictly_within(std::string_view path, std::string_view base) {
  return within(path, base) && path.size() > base.size();
}

// A path as the installer writes them: a drive letter, a colon, a
// backslash, then names (no "." or ".."), on a drive of this machine.
// Doubled separators are accepted, as the file system accepts them.
std::optional<std::string> full_drive_path(std::string_view path) {
  if (path.size() < 3 || !os::ascii_is_letter(path[0]) || path[1] != ':' || path[2] != '\\') {
    return std::nullopt;
  }
  std::size_t start = 3;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    const std::string_view name = path.substr(start, end - start);
    if (name == "." || name == ".." || name.find('/') != std::string_view::npos) {
      return std::nullopt;
    }
    start = end + 1;
  }
  std::optional<std::string> full = os::path_full(path);
  if (!full) {
    return std::nullopt;
  }
  const std::string root = full->substr(0, 3);
  if (!os::path_to_host(root)) {
    return std::nullopt;
  }
  return full;
}

std::optional<std::string> read_log(const std::string& path, std::string& problem) {
  if (os::path_kind(path) != os::PathKind::file) {
    problem = "there is no such file";
    return std::nullopt;
  }
  const std::int64_t size = os::file_size(path);
  if (size < 0 || size > LOG_SIZE_LIMIT) {
    problem = "it is not an uninstall log";
    return std::nullopt;
  }
  os::File* file = os::file_open(path, "rb");
  if (file == nullptr) {
    problem = os::last_error_text();
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  const std::size_t got = os::file_read(bytes.data(), 1, bytes.size(), *file);
  os::file_close(file);
  if (got != bytes.size()) {
    problem = "it cannot be read";
    return std::nullopt;
  }
  return bytes;
}

// The user's Programs folder as the registry names it, without creating
// anything: the uninstaller must not make folders.
std::optional<std::string> programs_folder() {
  os::RegKey key;
  std::string value;
  if (os::reg_open_key(os::reg_root(os::Hive::current_user), os::SHELL_FOLDERS_KEY, key) != os::Error::none ||
      os::reg_query_string(key, "Programs", value) != os::Error::none) {
    return std::nullopt;
  }
  return full_drive_path(value);
}

// Registry keys the installer makes lie below SOFTWARE and have no empty
// names.
bool acceptable_key(std::string_view key) {
  if (key.empty() || key.front() == '\\' || key.back() == '\\' ||
      key.find("\\\\") != std::string_view::npos) {
    return false;
  }
  const std::size_t first = key.find('\\');
  return first != std::string_view::npos && os::ascii_equal_ignoring_case(key.substr(0, first), "SOFTWARE");
}

std::string describe(const UlogEntry& entry) {
  switch (entry.kind) {
  case UlogEntryKind::copied:
    return "file " + entry.path;
  case UlogEntryKind::made_dir:
    return "directory " + entry.path;
  case UlogEntryKind::added_reg_key:
    return "registry key HKEY_LOCAL_MACHINE\\" + entry.path;
  case UlogEntryKind::made_shortcut:
    return "shortcut " + entry.path;
  case UlogEntryKind::none:
    break;
  }
  return entry.path;
}

void remove_file(const std::string& path, const std::string& what, UninstallReport& report) {
  switch (os::path_kind(path)) {
  case os::PathKind::missing:
    return; // gone already
  case os::PathKind::directory:
    report.failed.push_back(what + " (a directory stands there)");
    return;
  case os::PathKind::file:
    break;
  }
  if (os::file_delete(path) == 0) {
    report.removed.push_back(what);
  } else {
    report.failed.push_back(what + " (" + os::last_error_text() + ")");
  }
}

// Deletes the keys below HKEY_LOCAL_MACHINE in the given order, in one
// rewrite of the registry. Keys that are gone already are passed over.
void remove_keys(const std::vector<std::string>& paths, UninstallReport& report) {
  std::vector<os::Error> results;
  const os::Error error = os::reg_delete_keys(os::Hive::local_machine, paths, results);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string what = "registry key HKEY_LOCAL_MACHINE\\" + paths[i];
    if (error != os::Error::none) {
      report.failed.push_back(what + " (" + os::last_error_text() + ")");
    } else if (results[i] == os::Error::none) {
      report.removed.push_back(what);
    } else if (results[i] == os::Error::access_denied) {
      report.kept.push_back(what + " (it holds other keys)");
    } else if (results[i] != os::Error::file_not_found) {
      report.failed.push_back(what);
    }
  }
}

// The names of the subkeys of a key under HKEY_LOCAL_MACHINE.
std::vector<std::string> subkeys(std::string_view path) {
  std::vector<std::string> names;
  os::RegKey key;
  if (os::reg_open_key(os::reg_root(os::Hive::local_machine), path, key) != os::Error::none) {
    return names;
  }
  std::string name;
  for (std::uint32_t i = 0; os::reg_enum_key(key, i, name) == os::Error::none; ++i) {
    names.push_back(name);
  }
  return names;
}

std::optional<std::string> query(std::string_view path, std::string_view value_name) {
  os::RegKey key;
  std::string value;
  if (os::reg_open_key(os::reg_root(os::Hive::local_machine), path, key) != os::Error::none ||
      os::reg_query_string(key, value_name, value) != os::Error::none) {
    return std::nullopt;
  }
  return value;
}

struct UninstallCommand {
  std::string program; // full path of the uninstaller it starts
  std::string log;     // full path after -f
};

std::optional<UninstallCommand> read_command(std::string_view command_line) {
  const std::vector<std::string> words = os::command_line_split(command_line);
  if (words.empty()) {
    return std::nullopt;
  }
  UninstallCommand command;
  const std::optional<std::string> program = os::path_full(words[0]);
  command.program = program ? *program : words[0];
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i].size() > 2 && (words[i][0] == '-' || words[i][0] == '/') &&
        os::ascii_lower(words[i][1]) == 'f') {
      const std::optional<std::string> log = os::path_full(std::string_view(words[i]).substr(2));
      if (log) {
        command.log = *log;
      }
    }
  }
  return command;
}

struct UninstallEntries {
  std::vector<std::string> keys;     // below HKEY_LOCAL_MACHINE
  std::vector<std::string> programs; // the uninstallers they start
};

// The Uninstall entries that start an uninstaller with this log.
UninstallEntries find_uninstall_entries(const UninstallPlan& plan) {
  UninstallEntries found;
  for (const std::string& name : subkeys(UNINSTALL_KEY)) {
    const std::string path = std::string(UNINSTALL_KEY) + "\\" + name;
    const std::optional<std::string> text = query(path, "UninstallString");
    const std::optional<UninstallCommand> command = text ? read_command(*text) : std::nullopt;
    if (command && same_path(command->log, plan.log_path)) {
      found.keys.push_back(path);
      found.programs.push_back(command->program);
    }
  }
  return found;
}

// The App Paths entries whose program lies in the destination.
std::vector<std::string> find_app_paths_entries(const UninstallPlan& plan) {
  std::vector<std::string> found;
  for (const std::string& name : subkeys(APP_PATHS_KEY)) {
    const std::string path = std::string(APP_PATHS_KEY) + "\\" + name;
    const std::optional<std::string> dir = query(path, "Path");
    const std::optional<std::string> full = dir ? os::path_full(*dir) : std::nullopt;
    if (full && same_path(*full, plan.destination)) {
      found.push_back(path);
    }
  }
  return found;
}

bool program_still_used(std::string_view program) {
  for (const std::string& name : subkeys(UNINSTALL_KEY)) {
    const std::optional<std::string> text =
        query(std::string(UNINSTALL_KEY) + "\\" + name, "UninstallString");
    const std::optional<UninstallCommand> command = text ? read_command(*text) : std::nullopt;
    if (command && same_path(command->program, program)) {
      return true;
    }
  }
  return false;
}

// The uninstaller's copy in the Windows directory goes once no entry
// starts it any more. A copy run from anywhere else is never touched.
void remove_own_copy(const std::vector<std::string>& programs, UninstallReport& report) {
  const std::optional<std::string> own = os::path_full(os::program_path());
  const std::optional<std::string> windows_copy =
      os::path_full(os::path_join(os::windows_directory(), UNINSTALLER_FILE));
  if (!own || !windows_copy || !same_path(*own, *windows_copy)) {
    return;
  }
  const bool named = std::any_of(programs.begin(), programs.end(),
                                 [&](const std::string& program) { return same_path(program, *own); });
  if (named && !program_still_used(*own)) {
    remove_file(*own, "file " + *own, report);
  }
}

std::size_t depth(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\'));
}

} // namespace

std::optional<UninstallPlan> uninstall_plan(std::string_view log_path, std::string& problem) {
  UninstallPlan plan;
  const std::optional<std::string> full_log = full_drive_path(log_path);
  if (!full_log) {
    problem = "its path is not a full path on a drive";
    return std::nullopt;
  }
  plan.log_path = *full_log;
  const std::size_t last = plan.log_path.rfind('\\');
  plan.destination = plan.log_path.substr(0, last == 2 ? 3 : last);

  // The log's directory is taken for the destination, and everything the
  // log names must lie there: no installation goes into the Windows
  // directory, and a log placed there must not reach the system's files.
  const std::optional<std::string> windows = os::path_full(os::windows_directory());
  if (windows && within(plan.destination, *windows)) {
    problem = "it lies in the Windows directory, where no installation goes";
    return std::nullopt;
  }

  const std::optional<std::string> text = read_log(plan.log_path, problem);
  if (!text) {
    return std::nullopt;
  }
  std::optional<UlogContents> contents = ulog_read_text(*text, problem);
  if (!contents) {
    problem = "it is damaged (" + problem + ")";
    return std::nullopt;
  }
  plan.program = contents->program;

  const std::optional<std::string> programs = programs_folder();
  for (UlogEntry& entry : contents->entries) {
    const std::string what = describe(entry);
    if (entry.kind == UlogEntryKind::added_reg_key) {
      if (!acceptable_key(entry.path)) {
        problem = "it names the " + what + ", which no installation makes";
        return std::nullopt;
      }
      plan.entries.push_back(std::move(entry));
      continue;
    }
    const std::optional<std::string> full = full_drive_path(entry.path);
    if (!full) {
      problem = "it names the " + what + ", which is not a full path on a drive";
      return std::nullopt;
    }
    const bool in_start_menu = programs && strictly_within(*full, *programs);
    bool allowed = false;
    switch (entry.kind) {
    case UlogEntryKind::copied:
      allowed = strictly_within(*full, plan.destination) && !same_path(*full, plan.log_path);
      break;
    case UlogEntryKind::made_shortcut:
      allowed = in_start_menu;
      break;
    case UlogEntryKind::made_dir:
      // The destination, what lies below it, the parents made for it (but
      // never a drive root), and Start-menu folders.
      allowed = within(*full, plan.destination) || (full->size() > 3 && within(plan.destination, *full)) ||
                in_start_menu;
      break;
    default:
      break;
    }
    if (!allowed) {
      problem = "it names the " + what + ", outside the places the installation wrote to";
      return std::nullopt;
    }
    entry.path = *full;
    plan.entries.push_back(std::move(entry));
  }
  // Files must not go while the registry entries cannot (a Wine server
  // running for the prefix owns the registry).
  std::vector<os::Error> nothing;
  if (os::reg_delete_keys(os::Hive::local_machine, {}, nothing) != os::Error::none) {
    problem = "the registry cannot be changed now (" + os::last_error_text() + ")";
    return std::nullopt;
  }
  return plan;
}

UninstallReport uninstall_run(const UninstallPlan& plan) {
  UninstallReport report;
  for (const UlogEntry& entry : plan.entries) {
    if (entry.kind == UlogEntryKind::copied || entry.kind == UlogEntryKind::made_shortcut) {
      remove_file(entry.path, describe(entry), report);
    }
  }
  const std::string config = os::path_join(plan.destination, GAME_CONFIG_FILE);
  remove_file(config, "file " + config, report);

  // Keys deepest first: the log names parents before their subkeys. A
  // reinstallation over an earlier one logs no keys (they existed), so the
  // entries that point at this installation are also found by what they
  // hold.
  const UninstallEntries uninstall = find_uninstall_entries(plan);
  std::vector<std::string> keys;
  const auto add_key = [&](const std::string& key) {
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return same_path(k, key); })) {
      keys.push_back(key);
    }
  };
  for (const std::string& key : uninstall.keys) {
    add_key(key);
  }
  for (const std::string& key : find_app_paths_entries(plan)) {
    add_key(key);
  }
  for (auto it = plan.entries.rbegin(); it != plan.entries.rend(); ++it) {
    if (it->kind == UlogEntryKind::added_reg_key) {
      add_key(it->path);
    }
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
  if (!keys.empty()) {
    remove_keys(keys, report);
  }

  remove_file(plan.log_path, "file " + plan.log_path, report);

  std::vector<std::string> dirs;
  for (auto it = plan.entries.rbegin(); it != plan.entries.rend(); ++it) {
    if (it->kind == UlogEntryKind::made_dir &&
        std::none_of(dirs.begin(), dirs.end(),
                     [&](const std::string& d) { return same_path(d, it->path); })) {
      dirs.push_back(it->path);
    }
  }
  std::stable_sort(dirs.begin(), dirs.end(),
                   [](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
  for (const std::string& dir : dirs) {
    if (os::path_kind(dir) != os::PathKind::directory) {
      continue;
    }
    if (os::dir_remove(dir) == 0) {
      report.removed.push_back("directory " + dir);
    } else if (os::last_error() == os::Error::dir_not_empty) {
      report.kept.push_back("directory " + dir + " (it holds files the installation did not make)");
    } else {
      report.failed.push_back("directory " + dir + " (" + os::last_error_text() + ")");
    }
  }
  remove_own_copy(uninstall.programs, report);
  return report;
}
