// Named mutexes: "already exists" exactly while another holder lives.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "os/error.h"
#include "os/mutex.h"
#include "os/posix/backend.h"
#include "os/process.h"

namespace {

using test_support::PrefixTest;

// A forked process that creates the mutex and holds it until released.
class Holder {
public:
  // Uses two pipes. The child writes one byte to ready once it has tried the create, then blocks
  // on release until the parent closes the write end. A pipe failure leaves pid_ at -1, so end
  // does nothing.
  explicit Holder(const std::string& name) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // Keep only this holder's ends, so that no other holder's release
      // pipe stays open in here.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready[1] && fd != release[0]) {
          close(fd);
        }
      }
      os::Mutex mutex;
      // 'y' only when this process made the mutex itself; finding it already held counts as a
      // failure.
      const char created = os::mutex_create(name, mutex) == 0 && !mutex.already_exists ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = write(ready[1], &created, 1);
      char byte;
      n = read(release[0], &byte, 1); // returns when the parent closes its end
      // _exit leaves the forked copy without running the test framework's exit handlers.
      _exit(0);
    }
    // The parent closes the ends it does not use. A child that dies before writing then makes read
    // return 0, so the check fails instead of blocking.
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char created = 0;
    EXPECT_EQ(read(ready[0], &created, 1), 1);
    close(ready[0]);
    EXPECT_EQ(created, 'y') << "the holder could not take " << name;
  }
  ~Holder() { end(0); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Ends the holder: normally (0) or by a signal.
  void end(int signal) {
    // pid_ is -1 after one end or a failed start, so later calls, including the destructor's,
    // return at once.
    if (pid_ <= 0) {
      return;
    }
    if (signal != 0) {
      kill(pid_, signal);
    }
    // Closing release lets a living child's read return; waitpid reaps the child in either case.
    close(release_fd_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
};

// Whether a new create of `name` finds it held; fails the test on an error.
bool held(const std::string& name) {
  os::Mutex mutex;
  EXPECT_EQ(os::mutex_create(name, mutex), 0) << os::last_error_text();
  const bool exists = mutex.already_exists;
  // last_error must agree with already_exists: already_exists when held, none otherwise.
  EXPECT_EQ(os::last_error(), exists ? os::Error::already_exists : os::Error::none);
  // The probe's own handle is closed so it does not count as a holder in later checks.
  os::mutex_close(mutex);
  return exists;
}

class Mutex : public PrefixTest {};

TEST_F(Mutex, ExistsWhileAnotherProcessHoldsIt) {
  EXPECT_FALSE(held("KRT95MUTEX"));
  Holder holder("KRT95MUTEX");
  EXPECT_TRUE(held("KRT95MUTEX"));
  EXPECT_FALSE(held("krt95mutex")) << "names are case-sensitive";
  holder.end(0);
  EXPECT_FALSE(held("KRT95MUTEX"));
}

TEST_F(Mutex, HolderThatDiesLeavesItFree) {
  Holder holder("QuillvaneGenericAutorunMutex");
  EXPECT_TRUE(held("QuillvaneGenericAutorunMutex"));
  holder.end(SIGKILL);
  EXPECT_FALSE(held("QuillvaneGenericAutorunMutex"));
}

TEST_F(Mutex, SecondCreateInTheSameProcessFindsItHeld) {
  os::Mutex first;
  ASSERT_EQ(os::mutex_create("Duskfen Setup", first), 0);
  EXPECT_FALSE(first.already_exists);
  EXPECT_TRUE(held("Duskfen Setup"));
  os::mutex_close(first);
  EXPECT_EQ(first.handle, os::NO_HANDLE);
  EXPECT_FALSE(held("Duskfen Setup"));
}

TEST_F(Mutex, AwkwardNamesStayInsideTheMutexDirectory) {
  namespace fs = std::filesystem;
  const fs::path dir = prefix.prefix() + "/.disc-suite/mutex";
  const std::vector<std::string> names{"..",       "../escape", "a/b",     "a\\b",
                                       "Local\\x", "100%",      ".hidden", "a_b"};
  // A deque is used because Holder can be neither copied nor moved, and emplace_back on a deque
  // never relocates existing elements.
  std::deque<Holder> holders;
  for (const std::string& name : names) {
    holders.emplace_back(name); // each one fails the test if its name was taken already
  }
  for (const std::string& name : names) {
    EXPECT_TRUE(held(name)) << name;
  }
  std::size_t files = 0;
  // Each name must yield exactly one file, directly in the mutex directory, so no name reaches a
  // parent or a subdirectory.
  for (const auto& entry : fs::recursive_directory_iterator(prefix.prefix() + "/.disc-suite")) {
    if (!entry.is_directory()) {
      ++files;
      EXPECT_EQ(entry.path().parent_path(), dir) << entry.path();
    }
  }
  EXPECT_EQ(files, names.size());
}

TEST_F(Mutex, UnnamedMutexNeverExists) {
  os::Mutex a;
  os::Mutex b;
  ASSERT_EQ(os::mutex_create("", a), 0);
  ASSERT_EQ(os::mutex_create("", b), 0);
  EXPECT_FALSE(a.already_exists || b.already_exists);
  os::mutex_close(a);
  os::mutex_close(b);
}

TEST_F(Mutex, OverlongNameFails) {
  os::Mutex mutex;
  // 260 characters are refused, while 255 are accepted below.
  EXPECT_EQ(os::mutex_create(std::string(260, 'm'), mutex), -1);
  EXPECT_EQ(os::last_error(), os::Error::filename_too_long);
  // Escaping can make a shorter name too long for one host file name.
  EXPECT_EQ(os::mutex_create(std::string(100, '/'), mutex), -1);
  EXPECT_EQ(os::last_error(), os::Error::filename_too_long);
  ASSERT_EQ(os::mutex_create(std::string(255, 'm'), mutex), 0);
  EXPECT_FALSE(mutex.already_exists);
  os::mutex_close(mutex);
}

TEST_F(Mutex, StartedProgramsDoNotInheritIt) {
  const std::string script = prefix.prefix() + "/drive_c/wait.exe";
  test_support::write_host_file(script, "#!/bin/sh\nsleep 2\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  os::Mutex mutex;
  ASSERT_EQ(os::mutex_create("KRT95MUTEX", mutex), 0);
  os::Process child;
  ASSERT_EQ(os::process_create("C:\\wait.exe", "", child), 0) << os::last_error_text();
  // Closing in the parent while the child still runs shows whether the child kept the lock.
  os::mutex_close(mutex);
  EXPECT_FALSE(held("KRT95MUTEX")) << "the child still holds the lock";
  // The child is stopped through its host process id before it is waited for.
  kill(os::host_id_of(child.handle), SIGTERM);
  EXPECT_EQ(os::process_wait(child), 0);
}

} // namespace
