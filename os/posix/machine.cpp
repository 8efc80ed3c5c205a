#include "os/machine.h"

#include "os/code_page.h"
#include "os/error.h"
#include "os/posix/backend.h"
#include "os/registry.h"
#include "os/registry_string.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace os {

namespace {

bool g_started = false;
std::string g_prefix;
std::string g_user;

std::string login_name() {
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_name != nullptr && *entry->pw_name)
    return entry->pw_name;
  if (const char* user = std::getenv("USER"); user != nullptr && *user)
    return user;
  return "user";
}

std::string home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home)
    return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

bool fail(std::string text) {
  set_last_error(Error::path_not_found, Errno::no_entry, text);
  return false;
}

bool fail_host(const std::string& what) {
  set_last_error_from_host(errno, what);
  return false;
}

bool make_dir(const std::string& path) {
  dir_listing_forget();
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
    return true;
  return fail_host("cannot create " + path);
}

// Creates every missing directory of `relative` below `base`.
bool make_dirs(const std::string& base, std::string_view relative) {
  std::string path = base;
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos)
      end = relative.size();
    path += '/';
    path.append(relative.substr(start, end - start));
    if (!make_dir(path))
      return false;
    start = end + 1;
  }
  return true;
}

bool make_link(const std::string& target, const std::string& link) {
  dir_listing_forget();
  if (symlink(target.c_str(), link.c_str()) == 0)
    return true;
  return fail_host("cannot create " + link);
}

// Writes a whole file through a temporary name, so that a crash never
// leaves a half-written registry file behind.
bool write_file(const std::string& path, const std::string& contents) {
  const std::string temp = path + ".new";
  dir_listing_forget();
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0)
    return fail_host("cannot create " + temp);
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      const int saved = errno;
      close(fd);
      unlink(temp.c_str());
      errno = saved;
      return fail_host("cannot write " + temp);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return fail_host("cannot write " + temp);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return fail_host("cannot create " + path);
  }
  return true;
}

// "[key] <seconds>" and "#time=<FILETIME>" as Wine stamps a key it saves.
std::string key_header(std::string_view key, std::time_t now) {
  constexpr std::uint64_t unix_epoch_in_filetime = 116444736000000000ull;
  const std::uint64_t filetime = unix_epoch_in_filetime + static_cast<std::uint64_t>(now) * 10000000ull;
  char line[96];
  std::snprintf(line, sizeof line, "] %lld\n#time=%llx\n", static_cast<long long>(now),
                static_cast<unsigned long long>(filetime));
  return "[" + reg_escape(utf16_from_utf8(key), "[]") + line;
}

std::string programs_folder(const std::string& user) {
  return "C:\\users\\" + user + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
}

// The architecture line of a new prefix: what Wine itself creates on this
// host. A 64-bit Wine (Debian's default on amd64) refuses a win32 prefix,
// while our 32-bit programs run in a win64 prefix through its WoW64 half.
constexpr const char* PREFIX_ARCH = sizeof(void*) == 8 ? "#arch=win64\n" : "#arch=win32\n";

// The machine keys every Windows installation has: programs create their
// own keys below HKLM\Software\Microsoft\Windows\CurrentVersion and never
// the top-level ones.
std::string system_reg(std::time_t now) {
  std::string text = std::string("WINE REGISTRY Version 2\n"
                                 ";; All keys relative to REGISTRY\\\\Machine\n") +
                     PREFIX_ARCH + "\n";
  text += key_header("Software\\Microsoft\\Windows\\CurrentVersion", now);
  text += "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n\n";
  return text;
}

std::string user_reg(const std::string& user, std::time_t now) {
  std::string text = std::string("WINE REGISTRY Version 2\n"
                                 ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n") +
                     PREFIX_ARCH + "\n";
  // Keys in the order Wine sorts them.
  text += key_header("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", now);
  // The user name is the host's login name, host text like the prefix's
  // directory of that name.
  text += "\"Programs\"=\"" + reg_escape(utf16_from_utf8(programs_folder(user)), "\"") + "\"\n\n";
  text += key_header("Software\\Wine", now);
  text += "\"Version\"=\"win95\"\n\n";
  return text;
}

bool create_prefix(const std::string& prefix, const std::string& user) {
  const std::time_t now = std::time(nullptr);
  return make_dirs(prefix, "drive_c/windows/system32") &&
         make_dirs(prefix,
                   "drive_c/users/" + user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs") &&
         make_dir(prefix + "/dosdevices") && make_link("../drive_c", prefix + "/dosdevices/c:") &&
         make_link("/", prefix + "/dosdevices/z:") && write_file(prefix + "/system.reg", system_reg(now)) &&
         write_file(prefix + "/user.reg", user_reg(user, now));
}

bool directory_is_empty(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr)
    return false;
  bool empty = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

// Finds the prefix directory and creates it when it is missing or empty. A
// directory that holds anything is taken as it is: it is either a prefix
// already or something we must not write into.
bool open_prefix(std::string& prefix, const std::string& user) {
  const char* named = std::getenv("WINEPREFIX");
  if (named != nullptr && *named) {
    prefix = named;
    if (prefix.front() != '/')
      return fail("WINEPREFIX must be an absolute path, not '" + prefix + "'");
  } else {
    const std::string home = home_directory();
    if (home.empty())
      return fail("no WINEPREFIX and no home directory to hold ~/.wine");
    prefix = home + "/.wine";
  }
  while (prefix.size() > 1 && prefix.back() == '/')
    prefix.pop_back();

  struct stat info {};
  if (stat(prefix.c_str(), &info) != 0) {
    if (errno != ENOENT)
      return fail_host("cannot use the prefix " + prefix);
    if (mkdir(prefix.c_str(), 0777) != 0)
      return fail_host("cannot create the prefix " + prefix);
    return create_prefix(prefix, user);
  }
  if (!S_ISDIR(info.st_mode))
    return fail("the prefix " + prefix + " is not a directory");
  if (directory_is_empty(prefix))
    return create_prefix(prefix, user);
  return true;
}

} // namespace

int machine_start() {
  if (g_started)
    return 0;
  std::string user = login_name();
  std::string prefix;
  if (!open_prefix(prefix, user))
    return -1;
  g_prefix = std::move(prefix);
  g_user = std::move(user);
  g_started = true;
  clear_last_error();
  return 0;
}

void machine_stop() {
  reg_reset();
  path_forget_current();
  g_started = false;
  g_prefix.clear();
  g_user.clear();
}

const std::string& machine_prefix() {
  machine_start();
  return g_prefix;
}

const std::string& machine_user() {
  if (!g_started)
    machine_start();
  if (g_user.empty())
    g_user = login_name();
  return g_user;
}

} // namespace os
