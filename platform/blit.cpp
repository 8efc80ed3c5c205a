#include "platform/blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/blit_wide.h"

namespace {

using std::ptrdiff_t;
using std::uint8_t;

// The intensity table's level that moves a colour 19/128 of the way toward
// white.
constexpr int brighten_level = 147;

struct BlitState {
  bool probed = false;
  bool has_sse2 = false;
  bool has_avx2 = false;
  int in_use = 0;
  BlitSimd cap = BlitSimd::avx2;
  const uint8_t (*intensity)[256] = nullptr;
};

BlitState state;

uint8_t* row_of(uint8_t* buffer, int pitch, int row) {
  return buffer + ptrdiff_t{row} * pitch;
}
const uint8_t* row_of(const uint8_t* buffer, int pitch, int row) {
  return buffer + ptrdiff_t{row} * pitch;
}

// Bytes from `p` up to the next multiple of 8, at most `width`.
int head_bytes(const uint8_t* p, int width) {
  const int head = static_cast<int>(-reinterpret_cast<std::uintptr_t>(p) & 7);
  return head < width ? head : width;
}

// The plain copy: head bytes one by one up to the destination's 8-byte
// boundary, 8-byte blocks as two 4-byte moves, the rest one by one.
void copy_plain(const uint8_t* source, int width, int height, int source_pitch, uint8_t* destination,
                int destination_pitch) {
  for (int row = 0; row < height; ++row) {
    const uint8_t* s = row_of(source, source_pitch, row);
    uint8_t* d = row_of(destination, destination_pitch, row);
    const int head = head_bytes(d, width);
    int i = 0;
    for (; i < head; ++i)
      d[i] = s[i];
    for (; i + 8 <= width; i += 8) {
      std::uint32_t low, high;
      std::memcpy(&low, s + i, 4);
      std::memcpy(&high, s + i + 4, 4);
      std::memcpy(d + i, &low, 4);
      std::memcpy(d + i + 4, &high, 4);
    }
    for (; i < width; ++i)
      d[i] = s[i];
  }
}

// The plain keyed copy: 4 bytes at a time, each tested against 0 without a
// branch: a byte's top bit in `opaque` is set when the byte is not 0, and
// spreads to a whole-byte mask that picks source or destination.
void copy_keyed_plain(const uint8_t* source, int width, int height, int source_pitch, uint8_t* destination,
                      int destination_pitch) {
  for (int row = 0; row < height; ++row) {
    const uint8_t* s = row_of(source, source_pitch, row);
    uint8_t* d = row_of(destination, destination_pitch, row);
    int i = 0;
    for (; i + 4 <= width; i += 4) {
      std::uint32_t from, to;
      std::memcpy(&from, s + i, 4);
      std::memcpy(&to, d + i, 4);
      const std::uint32_t opaque = ((from & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | from;
      const std::uint32_t mask = ((opaque >> 7) & 0x01010101u) * 0xFFu;
      const std::uint32_t merged = (from & mask) | (to & ~mask);
      std::memcpy(d + i, &merged, 4);
    }
    for (; i < width; ++i)
      if (s[i] != 0)
        d[i] = s[i];
  }
}

// The plain fill: 4 bytes at a time, then the remainder.
void fill_plain(uint8_t* buffer, int width, int height, int pitch, uint8_t color) {
  const std::uint32_t pattern = 0x01010101u * color;
  for (int row = 0; row < height; ++row) {
    uint8_t* d = row_of(buffer, pitch, row);
    int i = 0;
    for (; i + 4 <= width; i += 4)
      std::memcpy(d + i, &pattern, 4);
    for (; i < width; ++i)
      d[i] = color;
  }
}

void probe() {
  if (state.probed)
    return;
  state.probed = true;
  if constexpr (blit_wide_built) {
    state.has_sse2 = blit_cpu_has_sse2();
    state.has_avx2 = state.has_sse2 && blit_cpu_has_avx2();
  }
}

void plot(uint8_t* buffer, int pitch, int x, int y, uint8_t color) {
  row_of(buffer, pitch, y)[x] = color;
}

// A line's pixels drawn from four points at once: the start walks toward
// the middle, the end walks back toward it, and two walkers leave the
// midpoint in both directions. `major` is the axis with the larger extent;
// each walker moves one pixel along it per step and one pixel along the
// minor axis whenever the error term is not negative.
struct FourPointLine {
  int x1, y1, x2, y2; // x1 < x2
  int minor_step;     // +1 or -1: the direction of y2 from y1
  int low_y, high_y;  // the rows the line may touch
};

// A pixel outside the bounding box of the line's ends is not drawn: the
// error term starts with a truncated half, which for the shapes with
// extents 3 and 1 sends the backward midpoint one row (or column) past the
// start, into memory the caller may not own. No other shape leaves its box.
void plot_in_box(uint8_t* buffer, int pitch, const FourPointLine& line, int x, int y, uint8_t color) {
  if (y < line.low_y || y > line.high_y || x < line.x1 || x > line.x2)
    return;
  plot(buffer, pitch, x, y, color);
}

void draw_four_point(uint8_t* buffer, int pitch, const FourPointLine& line, uint8_t color) {
  const int dx = line.x2 - line.x1;
  const int dy = line.minor_step * (line.y2 - line.y1);
  const bool shallow = dx > dy;
  const int major = shallow ? dx : dy;
  const int minor = shallow ? dy : dx;
  // Walker positions in (x, y).
  int sx = line.x1, sy = line.y1;                                       // start, forward
  int ex = line.x2, ey = line.y2;                                       // end, backward
  int fx = line.x1 + dx / 2, fy = line.y1 + line.minor_step * (dy / 2); // midpoint, forward
  int bx = fx, by = fy;                                                 // midpoint, backward
  auto plot_all = [&] {
    plot_in_box(buffer, pitch, line, sx, sy, color);
    plot_in_box(buffer, pitch, line, ex, ey, color);
    plot_in_box(buffer, pitch, line, fx, fy, color);
    plot_in_box(buffer, pitch, line, bx, by, color);
  };
  // Forward walkers step by (+1, minor_step), backward ones by the opposite.
  auto step = [&](int step_x, int step_y) {
    sx += step_x, sy += step_y, fx += step_x, fy += step_y;
    ex -= step_x, ey -= step_y, bx -= step_x, by -= step_y;
  };
  plot_all();
  int error = minor - major / 2;
  for (int n = (major + 1) / 4; n > 0; --n) {
    if (error >= 0) {
      if (shallow)
        step(0, line.minor_step);
      else
        step(1, 0);
      error -= major;
    }
    if (shallow)
      step(1, 0);
    else
      step(0, line.minor_step);
    error += minor;
    plot_all();
  }
}

} // namespace

void mmx_enable(int flag) {
  probe();
  state.in_use = state.has_sse2 ? flag : 0;
}

int mmx_in_use() {
  return state.in_use;
}

void blit_simd_cap(BlitSimd widest) {
  state.cap = widest;
}

BlitSimd blit_simd_widest() {
  probe();
  if (state.has_avx2 && state.cap == BlitSimd::avx2)
    return BlitSimd::avx2;
  if (state.has_sse2 && state.cap != BlitSimd::plain)
    return BlitSimd::sse2;
  return BlitSimd::plain;
}

BlitSimd blit_simd_level() {
  return state.in_use ? blit_simd_widest() : BlitSimd::plain;
}

void blit_copy(const uint8_t* source, int width, int height, int source_pitch, uint8_t* destination,
               int destination_pitch) {
  if (width <= 0 || height <= 0)
    return;
  if constexpr (blit_wide_built) {
    switch (blit_simd_level()) {
    case BlitSimd::avx2:
      return blit_copy_avx2(source, width, height, source_pitch, destination, destination_pitch);
    case BlitSimd::sse2:
      return blit_copy_sse2(source, width, height, source_pitch, destination, destination_pitch);
    case BlitSimd::plain:
      break;
    }
  }
  copy_plain(source, width, height, source_pitch, destination, destination_pitch);
}

void blit_copy_keyed(const uint8_t* source, int width, int height, int source_pitch, uint8_t* destination,
                     int destination_pitch) {
  if (width <= 0 || height <= 0)
    return;
  if constexpr (blit_wide_built) {
    switch (blit_simd_level()) {
    case BlitSimd::avx2:
      return blit_copy_keyed_avx2(source, width, height, source_pitch, destination, destination_pitch);
    case BlitSimd::sse2:
      return blit_copy_keyed_sse2(source, width, height, source_pitch, destination, destination_pitch);
    case BlitSimd::plain:
      break;
    }
  }
  copy_keyed_plain(source, width, height, source_pitch, destination, destination_pitch);
}

void blit_fill(uint8_t* buffer, int width, int height, int pitch, uint8_t color) {
  if (width <= 0 || height <= 0)
    return;
  if constexpr (blit_wide_built) {
    switch (blit_simd_level()) {
    case BlitSimd::avx2:
      return blit_fill_avx2(buffer, width, height, pitch, color);
    case BlitSimd::sse2:
      return blit_fill_sse2(buffer, width, height, pitch, color);
    case BlitSimd::plain:
      break;
    }
  }
  fill_plain(buffer, width, height, pitch, color);
}

void blit_tile(uint8_t* buffer, int width, int height, int pitch, const BlitTexture& texture, int texture_x,
               int texture_y) {
  const int tw = texture.width;
  const int th = texture.height;
  if (width <= 0 || height <= 0 || tw <= 0 || th <= 0)
    return;
  // The start is taken modulo the texture's size toward the positive side,
  // so that a negative offset still lands inside the texture.
  const int start_column = ((texture_x % tw) + tw) % tw;
  int texture_row = ((texture_y % th) + th) % th;
  for (int row = 0; row < height; ++row) {
    uint8_t* d = row_of(buffer, pitch, row);
    const uint8_t* source_row = texture.pixels + ptrdiff_t{texture_row} * tw;
    int column = start_column;
    for (int done = 0; done < width;) {
      const int run = std::min(tw - column, width - done);
      std::memcpy(d + done, source_row + column, static_cast<std::size_t>(run));
      done += run;
      column = 0;
    }
    if (++texture_row == th)
      texture_row = 0;
  }
}

void blit_set_intensity_table(const uint8_t (*table)[256]) {
  state.intensity = table;
}

void blit_brighten(uint8_t* buffer, int width, int height, int pitch) {
  if (width <= 0 || height <= 0 || state.intensity == nullptr)
    return;
  uint8_t lighter[256];
  for (int p = 0; p < 256; ++p)
    lighter[p] = state.intensity[p][brighten_level];
  for (int row = 0; row < height; ++row) {
    uint8_t* d = row_of(buffer, pitch, row);
    for (int i = 0; i < width; ++i)
      d[i] = lighter[d[i]];
  }
}

void blit_replace_color(uint8_t* buffer, int width, int height, int pitch, uint8_t a, uint8_t b) {
  if (width <= 0 || height <= 0)
    return;
  for (int row = 0; row < height; ++row) {
    uint8_t* d = row_of(buffer, pitch, row);
    for (int i = 0; i < width; ++i) {
      if (d[i] == a)
        d[i] = b;
      else if (d[i] == b)
        d[i] = a;
    }
  }
}

void blit_line(uint8_t* buffer, int pitch, int x1, int y1, int x2, int y2, uint8_t color) {
  if (x1 == x2) {
    // Vertical: both ends included, drawn from the ends toward the middle.
    if (y1 > y2)
      std::swap(y1, y2);
    for (int top = y1, bottom = y2; top <= bottom; ++top, --bottom) {
      plot(buffer, pitch, x1, top, color);
      plot(buffer, pitch, x1, bottom, color);
    }
    return;
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y1 == y2) {
    // Horizontal: the right end is left out.
    std::memset(row_of(buffer, pitch, y1) + x1, color, static_cast<std::size_t>(x2 - x1));
    return;
  }
  const int minor_step = y2 > y1 ? 1 : -1;
  draw_four_point(buffer, pitch,
                  FourPointLine{.x1 = x1,
                                .y1 = y1,
                                .x2 = x2,
                                .y2 = y2,
                                .minor_step = minor_step,
                                .low_y = std::min(y1, y2),
                                .high_y = std::max(y1, y2)},
                  color);
}

void blit_frame(uint8_t* buffer, int pitch, int left, int top, int right, int bottom, uint8_t color) {
  blit_bevel_frame(buffer, pitch, left, top, right, bottom, color, color);
}

void blit_bevel_frame(uint8_t* buffer, int pitch, int left, int top, int right, int bottom, uint8_t light,
                      uint8_t dark) {
  blit_line(buffer, pitch, left, top, right, top, light);
  blit_line(buffer, pitch, left, bottom, right, bottom, dark);
  blit_line(buffer, pitch, left, top, left, bottom, light);
  blit_line(buffer, pitch, right, top, right, bottom, dark);
}
