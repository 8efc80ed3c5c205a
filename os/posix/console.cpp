#include "os/console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace os {

namespace {

// Read from signal handlers: lock-free atomics only.
std::atomic<ConsoleHandler> g_console_handler{nullptr};
std::atomic<FatalHandler> g_fatal_handler{nullptr};

// The dispositions of SIGINT and SIGTERM before a console handler was set,
// given back when it is removed.
struct sigaction g_old_interrupt {};
struct sigaction g_old_terminate {};
bool g_console_installed = false;

constexpr int FATAL_SIGNALS[] = {SIGABRT, SIGILL, SIGSEGV};

int stream_fd(ConsoleStream stream) {
  return stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO;
}

extern "C" void on_console_signal(int signal_number) {
  const int saved_errno = errno;
  const ConsoleHandler handler = g_console_handler.load();
  const ConsoleEvent event = signal_number == SIGINT ? ConsoleEvent::interrupt : ConsoleEvent::close;
  if (handler == nullptr || !handler(event)) {
    // Not handled: the default course, which for both signals ends the
    // process with the signal's status.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  errno = saved_errno;
}

extern "C" void on_fatal_signal(int signal_number) {
  const FatalHandler handler = g_fatal_handler.exchange(nullptr);
  if (handler != nullptr) {
    handler();
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

} // namespace

bool console_is_terminal(ConsoleStream stream) {
  return isatty(stream_fd(stream)) == 1;
}

ConsoleHandler console_handler_set(ConsoleHandler handler) {
  const ConsoleHandler previous = g_console_handler.exchange(handler);
  if (handler != nullptr && !g_console_installed) {
    struct sigaction action {};
    action.sa_handler = on_console_signal;
    sigemptyset(&action.sa_mask);
    // Calls in progress go on; the program looks at what the handler set
    // when it is ready to.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_old_interrupt);
    sigaction(SIGTERM, &action, &g_old_terminate);
    g_console_installed = true;
  } else if (handler == nullptr && g_console_installed) {
    sigaction(SIGINT, &g_old_interrupt, nullptr);
    sigaction(SIGTERM, &g_old_terminate, nullptr);
    g_console_installed = false;
  }
  return previous;
}

bool console_write_raw(ConsoleStream stream, std::string_view text) {
  const int fd = stream_fd(stream);
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void fatal_handler_set(FatalHandler handler) {
  g_fatal_handler.store(handler);
  for (const int signal_number : FATAL_SIGNALS) {
    signal(signal_number, handler != nullptr ? on_fatal_signal : SIG_DFL);
  }
}

} // namespace os
