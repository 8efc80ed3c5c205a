#include "os/wine_server.h"

#include <array>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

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
  std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos)
    text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '/'))
    text.pop_back();
  return text;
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

} // namespace

std::vector<std::string> wine_server_dirs(const std::string& prefix_host) {
  struct stat st {};
  if (::stat(prefix_host.c_str(), &st) != 0)
    return {};
  std::array<char, 64> name{};
  std::snprintf(name.data(), name.size(), "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::vector<std::string> dirs;
  dirs.push_back("/tmp/.wine-" + std::to_string(::getuid()) + "/" + name.data());
  std::string parent = read_server_parent(prefix_host);
  if (!parent.empty()) {
    dirs.push_back(parent + "/" + name.data());
    // Tolerate a file that names the server directory itself.
    std::size_t slash = parent.rfind('/');
    if (parent.substr(slash == std::string::npos ? 0 : slash + 1) == name.data())
      dirs.push_back(parent);
  }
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
