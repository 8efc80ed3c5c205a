#include "os/path.h"

#include "os/ascii.h"
#include "os/clock.h"
#include "os/code_page.h"
#include "os/error.h"
#include "os/machine.h"
#include "os/path_parts.h"
#include "os/posix/backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace os {

namespace {

// The current directory as a Windows path, once known.
std::optional<std::string> g_current;

// A drive's resolved root, kept because resolving the link costs a system
// call per component of the prefix's path, on every path the program maps.
// It is used again while the link still leads to the same directory with the
// same change time: a link pointed elsewhere shows as another directory, and
// the directory's own move (a rename sets its change time) or replacement
// shows at the next look. A look is taken at most every
// DRIVE_ROOT_TRUST_MS: drives are pointed elsewhere (winecfg) or moved
// seldom, and a copy of thousands of files would otherwise look at two
// links per file.
constexpr std::uint32_t DRIVE_ROOT_TRUST_MS = 100;

struct DriveRoot {
  std::string link;
  std::string root;
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  std::uint32_t looked_at_ms = 0;
};
std::array<std::optional<DriveRoot>, 26> g_drive_roots;

std::optional<std::string> remembered_root(const DriveRoot& root, const std::string& link) {
  struct stat through_link {};
  if (root.link != link || stat(link.c_str(), &through_link) != 0 || !S_ISDIR(through_link.st_mode) ||
      through_link.st_dev != root.device || through_link.st_ino != root.inode ||
      through_link.st_ctim.tv_sec != root.changed.tv_sec ||
      through_link.st_ctim.tv_nsec != root.changed.tv_nsec)
    return std::nullopt;
  return root.root;
}

std::optional<std::string> fail(Error error, Errno crt, std::string text) {
  set_last_error(error, crt, text);
  return std::nullopt;
}

std::optional<std::string> real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr)
    return std::nullopt;
  return std::string(resolved);
}

// The real path of `path`; for a name that does not exist (yet), the real
// path of its directory followed by the name, so that links such as a
// symlinked /tmp compare as the dosdevices targets do.
std::string real_path_of_parent(const std::string& path) {
  if (std::optional<std::string> real = real_path(path))
    return *real;
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0)
    return path;
  if (std::optional<std::string> parent = real_path(path.substr(0, slash)))
    return *parent + path.substr(slash);
  return path;
}

// Characters that no Windows file name may hold.
bool valid_name(std::string_view name) {
  for (const char c : name) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*')
      return false;
  }
  return true;
}

std::string host_join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/')
    out += '/';
  out.append(name);
  return out;
}

// The name in `dir` that matches `name`: the exact one when it exists,
// otherwise the one dir_find_other_case finds. When the exact name is there
// and is no symbolic link, `info` is what is there and `known` is set: its
// stat would tell the same.
std::optional<std::string> find_name(const std::string& dir, std::string_view name, struct stat& info,
                                     bool& known) {
  known = false;
  if (lstat(host_join(dir, name).c_str(), &info) == 0) {
    known = !S_ISLNK(info.st_mode);
    return std::string(name);
  }
  struct stat dir_info {};
  if (stat(dir.c_str(), &dir_info) != 0)
    return std::nullopt;
  return dir_find_other_case(dir, dir_info, name);
}

bool is_directory(const std::string& host) {
  struct stat info {};
  return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The host path when every name of `parts` is there exactly as written, or
// when all but the last are and the last is found in its directory: the
// common cases, which the kernel resolves in one or two calls where a walk
// makes one per name. nullopt when a name along the way differs in case, is
// missing or is no directory, or the last one is a broken link: the walk
// then finds out which.
std::optional<std::string> exact_host_path(const std::string& root, const std::vector<std::string>& parts,
                                           HostLook* look) {
  std::string host = root;
  std::string parent;
  std::string last;
  for (const std::string& name : parts) {
    parent = host;
    last = host_text_from_ansi(name);
    host = host_join(host, last);
  }
  struct stat info {};
  if (lstat(host.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode) && stat(host.c_str(), &info) != 0)
      return std::nullopt;
    if (look != nullptr) {
      look->exists = true;
      look->info = info;
    }
    return host;
  }
  struct stat parent_info {};
  if (parts.empty() || errno != ENOENT || stat(parent.c_str(), &parent_info) != 0 ||
      !S_ISDIR(parent_info.st_mode))
    return std::nullopt;
  const std::optional<std::string> found = dir_find_other_case(parent, parent_info, last);
  if (found)
    host = host_join(parent, *found);
  if (look != nullptr) {
    look->exists = found && stat(host.c_str(), &info) == 0;
    look->info = info;
  }
  return host;
}

} // namespace

void path_forget_current() {
  g_current.reset();
  dir_listing_forget();
  for (std::optional<DriveRoot>& root : g_drive_roots)
    root.reset();
}

std::optional<std::string> drive_host_root(char letter, bool report) {
  if (!ascii_is_letter(letter)) {
    if (report)
      set_last_error(Error::path_not_found, Errno::no_entry,
                     std::string("'") + letter + "' is not a drive letter");
    return std::nullopt;
  }
  const std::string& prefix = machine_prefix();
  if (prefix.empty())
    return std::nullopt; // machine_start has said why
  const char drive = ascii_upper(letter);
  std::optional<DriveRoot>& remembered = g_drive_roots[static_cast<std::size_t>(drive - 'A')];
  // Roots are forgotten when the machine stops: a remembered one is of
  // this prefix.
  const std::uint32_t now = clock_ms();
  if (remembered && now - remembered->looked_at_ms < DRIVE_ROOT_TRUST_MS)
    return remembered->root;
  const std::string devices = prefix + "/dosdevices/";
  const std::string link = devices + ascii_lower(letter) + ":";
  if (remembered) {
    if (std::optional<std::string> root = remembered_root(*remembered, link)) {
      remembered->looked_at_ms = now;
      return root;
    }
    remembered.reset();
  }
  struct stat info {};
  if (lstat(link.c_str(), &info) != 0) {
    if (report)
      set_last_error(Error::path_not_found, Errno::no_entry,
                     std::string("drive ") + drive + ": does not exist (no link " + link + ")");
    return std::nullopt;
  }
  std::optional<std::string> target = real_path(link);
  struct stat target_info {};
  if (!target || stat(target->c_str(), &target_info) != 0 || !S_ISDIR(target_info.st_mode)) {
    if (report) {
      char buffer[PATH_MAX];
      const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
      const std::string points_to = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : link;
      set_last_error(Error::path_not_found, Errno::no_entry,
                     std::string("drive ") + drive + ": points to '" + points_to +
                         "', which is not an existing directory");
    }
    return std::nullopt;
  }
  remembered = DriveRoot{link, *target, target_info.st_dev, target_info.st_ino, target_info.st_ctim, now};
  return target;
}

std::optional<std::string> path_to_host(std::string_view win_path) {
  return path_to_host_looking(win_path, nullptr);
}

std::optional<std::string> path_to_host_looking(std::string_view win_path, HostLook* look) {
  const std::optional<std::string> full = path_full(win_path);
  if (!full)
    return std::nullopt;
  std::optional<std::string> root = drive_host_root((*full)[0], true);
  if (!root)
    return std::nullopt;

  std::vector<std::string> parts;
  path_components_push(parts, std::string_view(*full).substr(3));
  for (const std::string& name : parts) {
    if (!valid_name(name))
      return fail(Error::invalid_name, Errno::invalid, *full + ": '" + name + "' is not a valid file name");
  }
  if (std::optional<std::string> host = exact_host_path(*root, parts, look))
    return host;

  std::string host = *root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    const bool last = i + 1 == parts.size();
    // Names on the host are its UTF-8 text; the Windows path is ANSI.
    const std::string host_name = host_text_from_ansi(name);
    struct stat info {};
    bool known = false;
    const std::optional<std::string> found = find_name(host, host_name, info, known);
    if (!found && !last)
      return fail(Error::path_not_found, Errno::no_entry,
                  *full + ": the directory '" + name + "' does not exist");
    host = host_join(host, found ? *found : host_name);
    if (!last && !(known ? S_ISDIR(info.st_mode) : is_directory(host)))
      return fail(Error::path_not_found, Errno::no_entry, *full + ": '" + name + "' is not a directory");
    if (last && look != nullptr) {
      look->exists = found && (known || stat(host.c_str(), &info) == 0);
      look->info = info;
    }
  }
  if (parts.empty() && look != nullptr)
    look->exists = stat(host.c_str(), &look->info) == 0;
  return host;
}

std::optional<std::string> path_from_host(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
      return fail(Error::path_not_found, Errno::no_entry, "the host working directory is unknown");
    path = host_join(cwd, path);
  }
  path = real_path_of_parent(path);

  std::size_t best_length = 0;
  char best_drive = 0;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::optional<std::string> root = drive_host_root(letter, false);
    if (!root)
      continue;
    const std::size_t length = *root == "/" ? 0 : root->size();
    const bool inside = path.compare(0, length, *root == "/" ? std::string() : *root) == 0 &&
                        (path.size() == length || path[length] == '/');
    if (inside && (best_drive == 0 || length > best_length)) {
      best_drive = ascii_upper(letter);
      best_length = length;
    }
  }
  if (best_drive == 0)
    return fail(Error::path_not_found, Errno::no_entry, "no drive maps the host path " + path);

  std::vector<std::string> parts;
  path_components_push(parts, ansi_from_host_text(std::string_view(path).substr(best_length)));
  return path_from_components(best_drive, parts);
}

std::string dir_get_current() {
  if (!g_current) {
    char cwd[PATH_MAX];
    std::optional<std::string> mapped;
    if (getcwd(cwd, sizeof cwd) != nullptr)
      mapped = path_from_host(cwd);
    g_current = mapped ? *mapped : std::string("C:\\");
  }
  return *g_current;
}

int dir_set_current(std::string_view win_path) {
  clear_last_error();
  const std::optional<std::string> full = path_full(win_path);
  if (!full)
    return -1;
  const std::optional<std::string> host = path_to_host(*full);
  if (!host)
    return -1;
  struct stat info {};
  if (stat(host->c_str(), &info) != 0) {
    set_last_error(Error::file_not_found, Errno::no_entry, *full + ": the directory does not exist");
    return -1;
  }
  if (!S_ISDIR(info.st_mode)) {
    set_last_error(Error::path_not_found, Errno::no_entry, *full + ": not a directory");
    return -1;
  }
  if (chdir(host->c_str()) != 0) {
    set_last_error_from_host(errno, *full);
    return -1;
  }
  g_current = *full;
  return 0;
}

std::string program_path() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0)
    return {};
  return path_from_host(std::string(buffer, static_cast<std::size_t>(n))).value_or(std::string());
}

} // namespace os
