// The console: terminals told from pipes, control events reaching the
// handler (or taking their default course), the raw write, and the fatal
// handler's last word before a crash ends the process.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "os/console.h"

namespace {

std::atomic<int> interrupts{0};
std::atomic<int> closes{0};

bool counting_handler(os::ConsoleEvent event) {
  (event == os::ConsoleEvent::interrupt ? interrupts : closes)++;
  return true;
}

bool declining_handler(os::ConsoleEvent) {
  return false;
}

// Runs `body` in a child and returns its wait status.
template <typename Body> int in_child(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(Console, EventsReachTheHandlerAndTheProcessGoesOn) {
  const int status = in_child([] {
    interrupts = 0;
    closes = 0;
    os::console_handler_set(counting_handler);
    raise(SIGINT);
    raise(SIGINT);
    raise(SIGTERM);
    _exit(interrupts * 10 + closes);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 21);
}

// An event the handler leaves alone ends the process as the signal would.
TEST(Console, DeclinedEventTakesItsDefaultCourse) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    const int status = in_child([signal_number] {
      os::console_handler_set(declining_handler);
      raise(signal_number);
      _exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
  }
}

// Removing the handler gives back what was there before it: here an
// ignored interrupt stays ignored, and the previous handler is returned.
TEST(Console, RemovingTheHandlerRestoresThePreviousCourse) {
  const int status = in_child([] {
    signal(SIGINT, SIG_IGN);
    if (os::console_handler_set(counting_handler) != nullptr) {
      _exit(4);
    }
    if (os::console_handler_set(counting_handler) != counting_handler) {
      _exit(5);
    }
    if (os::console_handler_set(nullptr) != counting_handler) {
      _exit(6);
    }
    interrupts = 0;
    raise(SIGINT);
    _exit(interrupts == 0 ? 0 : 7);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Standard error sent to a pipe, then to a pseudo-terminal.
TEST(Console, TerminalIsToldFromAPipe) {
  const int status = in_child([] {
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[1], STDERR_FILENO) < 0) {
      _exit(10);
    }
    if (os::console_is_terminal(os::ConsoleStream::error)) {
      _exit(11);
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      _exit(0); // no pseudo-terminals here: the pipe case alone was checked
    }
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0 || dup2(slave, STDERR_FILENO) < 0) {
      _exit(12);
    }
    _exit(os::console_is_terminal(os::ConsoleStream::error) ? 0 : 13);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Console, RawWriteGoesStraightToTheStream) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(dup2(fds[1], STDOUT_FILENO), 0);
  const bool written = os::console_write_raw(os::ConsoleStream::output, "line one\nline two");
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(fds[1]);
  std::string got;
  char buffer[64];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  EXPECT_TRUE(written);
  EXPECT_EQ(got, "line one\nline two");
}

void last_word() {
  os::console_write_raw(os::ConsoleStream::error, "last word\n");
}

// The handler speaks once, then the crash ends the process with its own
// signal.
TEST(Console, FatalHandlerRunsThenTheCrashGoesOn) {
  EXPECT_EXIT(
      {
        os::fatal_handler_set(last_word);
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "^last word\n$");
  EXPECT_EXIT(
      {
        os::fatal_handler_set(last_word);
        os::fatal_handler_set(nullptr);
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "^$");
}

} // namespace
