#include "os/wine_server.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

constexpr std::string_view SYSTEM_TEMP = "/tmp";

// The first line of the prefix's "wineserver" file, or "" when there is none.
std::string read_server_parent(const std::string& prefix_host) {
  int fd = ::open((prefix_host + "/wineserver").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  std::array<char, 4096> buffer{};
  ssize_t got = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (got <= 0)
    return {};
  std::string text(buffer.data(), static_cast<std::size_t>(got));
  std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
  if (end != std::string::npos)
    text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '/'))
    text.pop_back();
  return text;
}

// The temporary directories a server may have been started with: $TMPDIR
// (Wine's choice when set) and /tmp (its default, and the choice of a
// server started from an environment without TMPDIR).
std::vector<std::string> temp_dirs() {
  std::vector<std::string> dirs;
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') {
    std::string dir(tmpdir);
    while (dir.size() > 1 && dir.back() == '/')
      dir.pop_back();
    dirs.push_back(dir);
  }
  if (std::find(dirs.begin(), dirs.end(), SYSTEM_TEMP) == dirs.end())
    dirs.emplace_back(SYSTEM_TEMP);
  return dirs;
}

// Every entry of `dir` whose name starts with `start`.
std::vector<std::string> entries_starting_with(const std::string& dir, std::string_view start) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr)
    return names;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::string_view(entry->d_name).starts_with(start))
      names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// Current directories of the processes we may look at whose last
// component is `name`: a running wineserver sits in its server directory.
std::vector<std::string> process_dirs_named(const std::string& name) {
  std::vector<std::string> dirs;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr)
    return dirs;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
      continue;
    std::array<char, 4096> target{};
    const std::string link = std::string("/proc/") + entry->d_name + "/cwd";
    const ssize_t got = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (got <= 0)
      continue;
    const std::string_view dir(target.data(), static_cast<std::size_t>(got));
    if (dir.ends_with("/" + name))
      dirs.emplace_back(dir);
  }
  ::closedir(proc);
  return dirs;
}

// Whether another process holds a lock on dir/lock that would stop us from
// write-locking it.
bool lock_held(const std::string& dir) {
  std::string path = dir + "/lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

void add_once(std::vector<std::string>& dirs, std::string dir) {
  if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
    dirs.push_back(std::move(dir));
}

} // namespace

std::string wine_server_dir_name(const std::string& prefix_host) {
  struct stat st {};
  if (::stat(prefix_host.c_str(), &st) != 0)
    return {};
  std::array<char, 64> name{};
  std::snprintf(name.data(), name.size(), "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return name.data();
}

std::vector<std::string> wine_server_dirs(const std::string& prefix_host) {
  const std::string name = wine_server_dir_name(prefix_host);
  if (name.empty())
    return {};
  std::vector<std::string> dirs;
  add_once(dirs, std::string(SYSTEM_TEMP) + "/.wine-" + std::to_string(::getuid()) + "/" + name);

  const std::vector<std::string> temps = temp_dirs();
  const std::string parent = read_server_parent(prefix_host);
  if (!parent.empty()) {
    if (parent.front() == '/') {
      add_once(dirs, parent + "/" + name);
      // Tolerate a file that names the server directory itself.
      if (parent.ends_with("/" + name))
        add_once(dirs, parent);
    } else if (parent.find('/') == std::string::npos && parent != "." && parent != "..") {
      for (const std::string& temp : temps)
        add_once(dirs, temp + "/" + parent + "/" + name);
    }
  }
  // A server started while the file named another directory, or from an
  // environment with another TMPDIR than ours.
  for (const std::string& temp : temps) {
    for (const std::string& entry : entries_starting_with(temp, "wine-"))
      add_once(dirs, temp + "/" + entry + "/" + name);
  }
  for (std::string& dir : process_dirs_named(name))
    add_once(dirs, std::move(dir));
  return dirs;
}

bool wine_server_running(const std::string& prefix_host, std::string& server_dir) {
  for (const std::string& dir : wine_server_dirs(prefix_host)) {
    if (lock_held(dir)) {
      server_dir = dir;
      return true;
    }
  }
  return false;
}

} // namespace os
