#include "os/fault.h"

#include "os/posix/backend.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

namespace os {

namespace {

struct WriteFault {
  std::size_t writes_left = 0;
  std::string path; // empty: every file
};

std::optional<WriteFault> g_write_fault;

bool same_path(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

} // namespace

void fault_fail_write_after(std::size_t n, std::string_view win_path) {
  g_write_fault = WriteFault{n, std::string(win_path)};
}

void fault_clear() {
  g_write_fault.reset();
}

namespace {

// Writes left before the one that kills the process; 0 when not armed.
std::size_t kill_countdown() {
  static const std::size_t at = [] {
    const char* text = std::getenv(FAULT_KILL_VARIABLE);
    if (text == nullptr) {
      return std::size_t{0};
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' ? static_cast<std::size_t>(n) : std::size_t{0};
  }();
  return at;
}

void kill_if_due() {
  static std::size_t writes = 0;
  const std::size_t at = kill_countdown();
  if (at != 0 && ++writes == at) {
    ::kill(::getpid(), SIGKILL);
  }
}

} // namespace

bool fault_write_fails(std::string_view win_path) {
  kill_if_due();
  if (!g_write_fault || (!g_write_fault->path.empty() && !same_path(g_write_fault->path, win_path))) {
    return false;
  }
  if (g_write_fault->writes_left > 0) {
    --g_write_fault->writes_left;
    return false;
  }
  g_write_fault.reset();
  return true;
}

} // namespace os
