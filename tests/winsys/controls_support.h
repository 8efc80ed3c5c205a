// Helpers of the list and widget tests: a named window on the headless
// session, its pixels, the passing of virtual time, and the box font's
// glyph drawn by a plain loop as the independent reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "winsys/named_window.h"
#include "winsys/window_manager.h"

namespace controls_test {

// The session's font: every glyph but the space a hollow 6 x 9 box, one
// pixel between glyphs.
constexpr int GLYPH_W = 6;
constexpr int GLYPH_H = 9;
constexpr int ADVANCE = GLYPH_W + 1;

// A named window at (wx, wy), made current and shown, with the cursor on.
inline int open_window(const char* name, int wx, int wy, int width, int height, int color) {
  EXPECT_GE(named_win_create(name, wx, wy, width, height, color, 0), 0);
  EXPECT_GE(named_win_select(name), 0);
  named_win_show();
  font_select(0);
  EXPECT_EQ(font_line_height(), GLYPH_H);
  pointer_show();
  return named_win_current_id();
}

inline std::vector<std::uint8_t> pixels_of(int window) {
  const std::uint8_t* buffer = win_get_buffer(window);
  const auto size = static_cast<std::size_t>(win_get_width(window) * win_get_height(window));
  return {buffer, buffer + size};
}

// `ms` input passes; each advances the virtual clock by a millisecond.
inline void pass_time(int ms) {
  for (int i = 0; i < ms; ++i)
    input_get();
}

// Whether pixel (gx, gy) of a box glyph is drawn.
inline bool glyph_pixel(int gx, int gy) {
  if (gx < 0 || gx >= GLYPH_W || gy < 0 || gy >= GLYPH_H)
    return false;
  return gy == 0 || gy == GLYPH_H - 1 || gx == 0 || gx == GLYPH_W - 1;
}

// Draws `count` box glyphs, the first at (left, top), into a picture of
// row length `pitch`, keeping only the columns area_x..area_x + area_w - 1.
inline void draw_boxes(std::vector<std::uint8_t>& picture, int pitch, int area_x, int area_w, int left,
                       int top, int count, std::uint8_t color) {
  for (int c = 0; c < count; ++c)
    for (int gy = 0; gy < GLYPH_H; ++gy)
      for (int gx = 0; gx < GLYPH_W; ++gx) {
        const int x = left + c * ADVANCE + gx;
        if (!glyph_pixel(gx, gy) || x < area_x || x >= area_x + area_w)
          continue;
        picture[static_cast<std::size_t>((top + gy) * pitch + x)] = color;
      }
}

// The first differing pixel of two windows' worth of pixels, or "".
inline std::string first_difference(const std::vector<std::uint8_t>& expected,
                                    const std::vector<std::uint8_t>& got, int pitch) {
  if (expected.size() != got.size())
    return "size differs";
  int count = 0;
  std::string first;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != got[i] && count++ == 0)
      first = "(" + std::to_string(i % static_cast<std::size_t>(pitch)) + "," +
              std::to_string(i / static_cast<std::size_t>(pitch)) + ") expected " +
              std::to_string(expected[i]) + " got " + std::to_string(got[i]);
  return count == 0 ? "" : std::to_string(count) + " pixels differ, first " + first;
}

} // namespace controls_test
