/*
 * Draws translucent panels and bevelled buttons into 8-bit window buffers. Every shade goes
 * through intensity_table, indexed by a pixel's value and a column that bevel_column derives from
 * a brightness factor. bevel_rect shades one rectangle's edges and bevel_frame nests several.
 * translucent_panel copies the current window's pixels into a new named window, pushing it for the
 * drawing and popping it after; bevel_button cuts both button pictures from the current window's
 * buffer.
 */
#include "installer/panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "graphics/color.h"
#include "platform/rect.h"
#include "winsys/named_button.h"
#include "winsys/named_window.h"

namespace {

// Named buttons of this kind show their pictures over the window.
constexpr unsigned BUTTON_TRANSPARENT = 0x20;

// Row-major index computed in size_t, so y * pitch cannot overflow int.
std::size_t at(int pitch, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) + static_cast<std::size_t>(x);
}

void shade(std::uint8_t& pixel, int column) {
  pixel = intensity_table[pixel][column];
}

} // namespace

int bevel_column(double factor) {
  // NaN fails the comparison too, so it also gives column 0.
  if (!(factor > 0.0)) // also NaN
    return 0;
  const double level = std::floor(factor * 65536.0);
  // Capping at 1e9 keeps the conversion in range for huge or infinite factors. Worked values: 1.0
  // gives 65536 >> 9 = 128, BEVEL_LIGHT 1.3 gives 85196 >> 9 = 166, BEVEL_SHADE 0.8 gives 52428 >>
  // 9 = 102, and 2.0 or more reaches 256 and is held to 255.
  const long long column = static_cast<long long>(std::min(level, 1e9)) >> 9;
  return static_cast<int>(std::min<long long>(column, 255));
}

void bevel_rect(std::uint8_t* buffer, int pitch, int x, int y, int w, int h, double f1, double f2) {
  // Only the width is checked against the pitch; the buffer must hold at least y + h rows.
  if (buffer == nullptr || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > pitch)
    return;
  const int c1 = bevel_column(f1);
  const int c2 = bevel_column(f2);
  const int right = x + w - 1;
  const int bottom = y + h - 1;
  for (int px = x; px <= right; ++px)
    shade(buffer[at(pitch, px, y)], c1);
  for (int px = x; px <= right; ++px)
    shade(buffer[at(pitch, px, bottom)], c2);
  for (int py = y; py <= bottom; ++py)
    shade(buffer[at(pitch, x, py)], c1);
  for (int py = y; py <= bottom; ++py)
    shade(buffer[at(pitch, right, py)], c2);
}

void bevel_frame(std::uint8_t* buffer, int pitch, int x, int y, int w, int h, int n, double f1, double f2) {
  // A 10x10 frame of 3 rings shades 10x10 at (0,0), 8x8 at (1,1) and 6x6 at (2,2); rings whose
  // size drops to zero or below are skipped by bevel_rect.
  for (int i = 0; i < n; ++i)
    bevel_rect(buffer, pitch, x + i, y + i, w - 2 * i, h - 2 * i, f1, f2);
}

int translucent_panel(const char* name, int x, int y, int w, int h, double translucency, unsigned flags) {
  if (name == nullptr || w <= 0 || h <= 0)
    return 0;
  Rect under{};
  // The current window's rectangle and buffer are read before the push makes the new window
  // current.
  const bool has_under = named_win_get_rect(under) != 0;
  const std::uint8_t* under_pixels = has_under ? named_win_get_buffer() : nullptr;
  const int under_w = has_under ? under.right - under.left + 1 : 0;
  const int under_h = has_under ? under.bottom - under.top + 1 : 0;

  const int black = color_rgb_to_index(0);
  const int index = named_win_create(name, x, y, w, h, black, flags);
  // A window that was created but has no id is deleted again, so no half-made panel is left.
  if (index < 0 || named_win_id_of(index) < 0) {
    if (index >= 0)
      named_win_delete(name);
    return 0;
  }
  if (named_win_push(name) < 0) {
    named_win_delete(name);
    return 0;
  }
  std::uint8_t* pixels = named_win_get_buffer();
  Rect placed{};
  named_win_get_rect(placed);
  // The window may have been moved to fit the screen or its alignment: the
  // copy comes from where it really lies.
  const int ox = placed.left - under.left;
  const int oy = placed.top - under.top;
  if (pixels != nullptr && under_pixels != nullptr) {
    for (int row = 0; row < h; ++row) {
      const int sy = oy + row;
      // Rows and columns whose source lies outside the window beneath are skipped and keep their
      // creation colour.
      if (sy < 0 || sy >= under_h)
        continue;
      for (int col = 0; col < w; ++col) {
        const int sx = ox + col;
        if (sx >= 0 && sx < under_w)
          pixels[at(w, col, row)] = under_pixels[at(under_w, sx, sy)];
      }
    }
  }
  if (pixels != nullptr) {
    const int column = bevel_column(translucency);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * static_cast<std::size_t>(h); ++i)
      shade(pixels[i], column);
    bevel_frame(pixels, w, 0, 0, w, h, 3, BEVEL_LIGHT, BEVEL_SHADE);
  }
  // Popping returns to the window that was current before the push.
  named_win_pop();
  return 1;
}

int bevel_button(const char* name, int x, int y, int w, int h, unsigned flags, int pitch) {
  std::uint8_t* pixels = named_win_get_buffer();
  const int height = named_win_height();
  // The whole button rectangle must lie inside the current window's buffer, both across the pitch
  // and down its height.
  if (name == nullptr || pixels == nullptr || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > pitch ||
      pitch > named_win_width() || y + h > height)
    return 0;
  if (named_button_add(name, x, y, w, h, flags | BUTTON_TRANSPARENT) <= 0)
    return 0;
  // Both pictures start as the same copy of the region under the button; the held picture is
  // framed sunken (shade top and left), the resting one raised.
  std::vector<std::uint8_t> down(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int row = 0; row < h; ++row)
    std::copy_n(pixels + at(pitch, x, y + row), w, down.begin() + static_cast<std::ptrdiff_t>(at(w, 0, row)));
  std::vector<std::uint8_t> up = down;
  bevel_frame(down.data(), w, 0, 0, w, h, 2, BEVEL_SHADE, BEVEL_LIGHT);
  bevel_frame(up.data(), w, 0, 0, w, h, 2, BEVEL_LIGHT, BEVEL_SHADE);
  named_button_set_pictures(name, down.data(), up.data(), nullptr, w, h, w);
  return 1;
}
