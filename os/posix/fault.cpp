/*
 * Makes file writes fail or kill the process on demand, for tests. fault_write_fails is asked
 * before each write with the file's Windows path. It first counts the write toward a kill read
 * once from the environment, then toward a failure set by fault_fail_write_after. Path filters
 * match by size and ASCII case only, and an armed failure fires once and then disarms itself.
 */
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
    // Only A to Z are folded; every other byte must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

} // namespace

void fault_fail_write_after(std::size_t n, std::string_view win_path) {
  // With n = 2, two matching writes pass and the third fails.
  g_write_fault = WriteFault{n, std::string(win_path)};
}

void fault_clear() {
  g_write_fault.reset();
}

namespace {

// The kill the environment asks for: at the n-th write (from 1), counting
// only writes to `path` when one is given. n is 0 when none is asked for.
struct KillFault {
  std::size_t at = 0;
  std::string path;
};

const KillFault& kill_fault() {
  // Parsed once, on first use: "n" or "n:path". Text such as "5x" or no number leaves `at` at 0,
  // so no kill happens.
  static const KillFault fault = [] {
    KillFault parsed;
    const char* text = std::getenv(FAULT_KILL_VARIABLE);
    if (text == nullptr) {
      return parsed;
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (end == text || (*end != '\0' && *end != ':')) {
      return parsed;
    }
    parsed.at = static_cast<std::size_t>(n);
    if (*end == ':') {
      parsed.path = end + 1;
    }
    return parsed;
  }();
  return fault;
}

void kill_if_due(std::string_view win_path) {
  // Counts only the writes that match the path filter, for the whole life of the process.
  static std::size_t writes = 0;
  const KillFault& fault = kill_fault();
  if (fault.at == 0 || (!fault.path.empty() && !same_path(fault.path, win_path))) {
    return;
  }
  // SIGKILL cannot be caught, so nothing of the program runs after it.
  if (++writes == fault.at) {
    ::kill(::getpid(), SIGKILL);
  }
}

} // namespace

bool fault_write_fails(std::string_view win_path) {
  // The kill is counted before the failure check, so a write that is then made to fail still
  // counts toward the kill.
  kill_if_due(win_path);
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
