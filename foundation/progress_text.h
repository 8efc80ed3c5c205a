// The progress bar of the console programs, as text: "[#####.....]  50%".
// The packing tools and the unattended installer draw the same bar.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The widest bar that can be drawn, in cells.
inline constexpr int PROGRESS_TEXT_MAX_CELLS = 64;
// "[" + cells + "] " + "100%" + NUL.
inline constexpr std::size_t PROGRESS_TEXT_SIZE = PROGRESS_TEXT_MAX_CELLS + 9;

using ProgressText = std::array<char, PROGRESS_TEXT_SIZE>;

// `done` of `total` as a bar of `cells` cells ('#' done, '.' to do) and a
// per cent figure three characters wide, both rounded down. `done` beyond
// `total` counts as `total`, and a `total` of 0 as complete; `cells` is
// kept within 1..PROGRESS_TEXT_MAX_CELLS.
ProgressText progress_text(std::uint64_t done, std::uint64_t total, int cells);
