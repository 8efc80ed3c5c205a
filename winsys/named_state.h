// What the named-window, named-button and named-region modules share: the
// name rules and the scaling of positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "winsys/named_window.h"

// Copies at most size - 1 characters of `name` (null: empty) and ends it.
void named_copy_name(char* target, std::size_t size, const char* name);
// `stored` (already cut) against `given` cut to size - 1 characters, both
// without regard to ASCII case. A null `given` matches nothing.
bool named_name_matches(const char* stored, std::size_t size, const char* given);

// A logical position or size in the window's pixels: times the factor,
// truncated toward zero and held in the int range.
int named_scale(int value, float factor);

// The entry whose window is `window` and in use, or null.
NamedWindow* named_win_entry_of_window(int window);

// The line an aligned print draws: the window's pixels and at most the
// asked number of characters of the text (never more than a line holds),
// up to its end.
struct NamedAlignedLine {
  std::uint8_t* buffer = nullptr;
  std::array<char, NAMED_PRINT_MAX + 1> text{};
  int length = 0;
};
// Whether an aligned print of `text` into `window` draws anything at all:
// the window has pixels, there is text, the width is positive and a line of
// the current font at `y` ends by `bottom`. When it does, fills `line`.
bool named_aligned_line(int window, const char* text, int length, int width, int bottom, int y,
                        NamedAlignedLine& line);
