// Named mutexes as lock files in <prefix>/.disc-suite/mutex/. The holder
// keeps an flock on its own open of the file for as long as it lives; the
// lock goes with the holder when it exits or dies, as a Windows mutex goes
// with its last handle. An flock belongs to one open file, so a second
// create in the same process finds the name taken too, as on Windows.
// Lock files are never removed: removing one could let two processes lock
// two different files of the same name.

#include "os/mutex.h"
#include "os/posix/backend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "os/error.h"
#include "os/machine.h"
#include "os/path.h"

namespace os {
namespace {

// Longest file name the host takes.
constexpr std::size_t host_name_max = 255;

constexpr bool is_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '_' || c == '.' || c == '+' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '!' || c == '#' || c == '&' || c == '=' || c == ',' || c == ';' || c == '@' ||
         c == '~';
}

// Mutex names are case-sensitive and may hold any character but a NUL;
// everything that is not plainly safe in a host file name (separators, '%',
// control and non-ASCII bytes, a leading dot) becomes %XX.
std::string file_name_of(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (is_plain(c) && !(i == 0 && c == '.')) {
      out += c;
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

int make_directory(const std::string& path) {
  dir_listing_forget();
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
    return 0;
  }
  set_last_error_from_host(errno, path);
  return -1;
}

} // namespace

int mutex_create(std::string_view name, Mutex& out) {
  out = Mutex{};
  if (name.empty()) {
    // An unnamed mutex is private to its creator and never exists already.
    clear_last_error();
    return 0;
  }
  if (name.size() >= MAX_PATH_LEN) {
    set_last_error(Error::filename_too_long, Errno::name_too_long, "mutex name too long");
    return -1;
  }
  const std::string file = file_name_of(name);
  if (file.size() > host_name_max) {
    set_last_error(Error::filename_too_long, Errno::name_too_long, "mutex name too long for a lock file");
    return -1;
  }
  if (machine_start() != 0) {
    return -1;
  }
  std::string dir = machine_prefix() + "/.disc-suite";
  if (make_directory(dir) != 0 || make_directory(dir += "/mutex") != 0) {
    return -1;
  }
  const std::string path = dir + "/" + file;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    set_last_error_from_host(errno, path);
    return -1;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  out.handle = handle_of(fd);
  if (rc == 0) {
    clear_last_error();
    return 0;
  }
  if (errno == EWOULDBLOCK) {
    // Like CreateMutex: a handle to the existing mutex, and the error says so.
    out.already_exists = true;
    set_last_error(Error::already_exists, Errno::exists, "mutex is held by another process");
    return 0;
  }
  set_last_error_from_host(errno, path);
  ::close(fd);
  out.handle = NO_HANDLE;
  return -1;
}

void mutex_close(Mutex& mutex) {
  if (mutex.handle != NO_HANDLE) {
    ::close(host_id_of(mutex.handle));
  }
  mutex = Mutex{};
}

} // namespace os
