// A stand-in for a running Wine server: a child process that holds the
// write lock on <server dir>/lock as wineserver does, until it is released.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace test_support {

class FakeServer {
public:
  explicit FakeServer(const std::string& dir) {
    std::filesystem::create_directories(dir);
    const std::string lock = dir + "/lock";
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
      struct flock hold {};
      hold.l_type = F_WRLCK;
      hold.l_whence = SEEK_SET;
      char byte = fd >= 0 && fcntl(fd, F_SETLK, &hold) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(release_[0], &byte, 1);
      _exit(0);
    }
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    close(ready[0]);
    close(ready[1]);
  }
  ~FakeServer() { stop(); }
  void stop() {
    if (pid_ <= 0)
      return;
    char byte = 'x';
    (void)!write(release_[1], &byte, 1);
    waitpid(pid_, nullptr, 0);
    close(release_[0]);
    close(release_[1]);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

// The name of the server directory Wine uses for a prefix.
inline std::string server_dir_name(const std::string& prefix) {
  struct stat st {};
  EXPECT_EQ(stat(prefix.c_str(), &st), 0);
  char name[64];
  std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return name;
}

} // namespace test_support
