/*
 * Draws a progress line on standard error, rewritten in place after a carriage return, only when
 * standard error is a terminal; the destructor ends the line once one was drawn.
 */
#include "tools/packing/progress.h"

#include "os/console.h"

#include <cstdio>

#include "foundation/progress_text.h"

namespace {
constexpr int kWidth = 30;
constexpr std::size_t kLongestItem = 36;
} // namespace

ProgressBar::ProgressBar(std::string verb)
    : verb_(std::move(verb)), active_(os::console_is_terminal(os::ConsoleStream::error)) {}

ProgressBar::~ProgressBar() {
  if (drawn_)
    std::fputc('\n', stderr);
}

void ProgressBar::update(std::size_t done, std::size_t total, const std::string& item) {
  if (!active_ || total == 0)
    return;
  const ProgressText bar = progress_text(done, total, kWidth);
  // Long items keep their tail: a 50-character item shows '...' and its last 33 characters, 36 in
  // all.
  std::string shown = item.size() > kLongestItem ? "..." + item.substr(item.size() - kLongestItem + 3) : item;
  std::fprintf(stderr, "\r%s %s %zu/%zu %-*s", verb_.c_str(), bar.data(), done, total,
               static_cast<int>(kLongestItem), shown.c_str());
  std::fflush(stderr);
  drawn_ = true;
}
