/*
 * Renders done-of-total as a text bar of '#' and '.' cells plus a rounded-down percentage, in a
 * fixed-size array.
 */
#include "foundation/progress_text.h"

#include <algorithm>
#include <cstdio>

ProgressText progress_text(std::uint64_t done, std::uint64_t total, int cells) {
  cells = std::clamp(cells, 1, PROGRESS_TEXT_MAX_CELLS);
  // An empty total becomes 1 of 1, so the bar draws full at 100% and nothing divides by zero.
  if (total == 0) {
    done = total = 1;
  }
  done = std::min(done, total);
  // done * whole / total, rounded down, without overflowing for totals
  // below 2^64 / 100.
  const auto part = [&](std::uint64_t whole) {
    // Example: done 1, total 3, 10 cells gives full 0*10 + 1*10/3 = 3 and percent 33, so
    // "[###.......]  33%".
    return static_cast<int>(done / total * whole + done % total * whole / total);
  };
  const int full = part(static_cast<std::uint64_t>(cells));
  const int percent = part(100);

  ProgressText text{};
  std::size_t at = 0;
  text[at++] = '[';
  for (int i = 0; i < cells; ++i) {
    text[at++] = i < full ? '#' : '.';
  }
  std::snprintf(text.data() + at, text.size() - at, "] %3d%%", percent);
  return text;
}
