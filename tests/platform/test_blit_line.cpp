// Lines, frames and bevelled frames against pixel sets worked out here from
// the line's description.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "platform/blit.h"

namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y)

// A canvas with a margin all round, so that a pixel drawn outside the
// expected set, even one outside the bounding box, is seen.
struct Canvas {
  static constexpr int margin = 4, size = 40, pitch = size + 2 * margin;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(pitch * pitch, 0);
  std::uint8_t* origin() { return bytes.data() + margin * pitch + margin; }
  Pixels with(std::uint8_t color) const {
    Pixels set;
    for (int y = 0; y < pitch; ++y)
      for (int x = 0; x < pitch; ++x)
        if (bytes[y * pitch + x] == color)
          set.insert({x - margin, y - margin});
    return set;
  }
};

Pixels drawn(int x1, int y1, int x2, int y2) {
  Canvas canvas;
  blit_line(canvas.origin(), Canvas::pitch, x1, y1, x2, y2, 1);
  return canvas.with(1);
}

// The line as its description gives it, as offsets: the start walks
// (M + 1) / 4 steps along the major axis from itself, taking a minor step
// first whenever its error (which starts at m - M/2, grows by m per step and
// drops by M per minor step) is not negative. The end walks the mirror image
// of that path, and the midpoint (halves rounded toward zero) sends one copy
// of the path each way. Pixels outside the rows and columns between the
// ends are left out.
Pixels reference_line(int x1, int y1, int x2, int y2) {
  Pixels set;
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
      set.insert({x1, y});
    return set;
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y1 == y2) {
    for (int x = x1; x < x2; ++x)
      set.insert({x, y1});
    return set;
  }
  const int dx = x2 - x1, dy = std::abs(y2 - y1), sign = y2 > y1 ? 1 : -1;
  const int major = std::max(dx, dy), minor = dx > dy ? dy : dx;
  std::vector<std::pair<int, int>> path{{0, 0}}; // (major, minor) offsets
  int a = 0, b = 0, error = minor - major / 2;
  for (int i = 0; i < (major + 1) / 4; ++i) {
    if (error >= 0) {
      ++b;
      error -= major;
    }
    ++a;
    error += minor;
    path.push_back({a, b});
  }
  const int mx = x1 + dx / 2, my = y1 + sign * (dy / 2);
  for (const auto& [pa, pb] : path) {
    const int ox = dx > dy ? pa : pb;
    const int oy = sign * (dx > dy ? pb : pa);
    for (const auto& [x, y] :
         {std::pair{x1 + ox, y1 + oy}, {x2 - ox, y2 - oy}, {mx + ox, my + oy}, {mx - ox, my - oy}})
      if (x >= x1 && x <= x2 && y >= std::min(y1, y2) && y <= std::max(y1, y2))
        set.insert({x, y});
  }
  return set;
}

TEST(BlitLine, ListedCases) {
  Pixels diagonal, row;
  for (int i = 0; i <= 8; ++i)
    diagonal.insert({i, i});
  for (int x = 0; x <= 6; ++x)
    row.insert({x, 0});
  EXPECT_EQ(drawn(0, 0, 8, 8), diagonal);
  EXPECT_EQ(drawn(8, 8, 0, 0), diagonal);
  EXPECT_EQ(drawn(0, 0, 7, 0), row);
  EXPECT_EQ(drawn(7, 0, 0, 0), row);
  EXPECT_EQ(drawn(3, 5, 3, 5), (Pixels{{3, 5}}));
  EXPECT_EQ(drawn(2, 9, 2, 6), (Pixels{{2, 6}, {2, 7}, {2, 8}, {2, 9}}));
}

// Every pair of ends within a 13 x 13 square.
TEST(BlitLine, AllShortLinesMatchTheFourPointDescription) {
  for (int x1 = 0; x1 < 13; ++x1)
    for (int y1 = 0; y1 < 13; ++y1)
      for (int x2 = 0; x2 < 13; ++x2)
        for (int y2 = 0; y2 < 13; ++y2)
          ASSERT_EQ(drawn(x1, y1, x2, y2), reference_line(x1, y1, x2, y2))
              << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
}

// Longer lines: the pixels stay inside the ends' bounding box, the ends are
// drawn, and every column (rows for steep lines) between them holds a pixel.
TEST(BlitLine, LongLinesAreGaplessAndStayInTheirBox) {
  for (int x2 = 0; x2 < 36; x2 += 1)
    for (int y2 = 0; y2 < 36; y2 += 1) {
      const int x1 = 35 - x2 / 3, y1 = y2 % 7;
      if (x1 == x2)
        continue;
      const Pixels set = drawn(x1, y1, x2, y2);
      ASSERT_EQ(set, reference_line(x1, y1, x2, y2));
      const bool steep = std::abs(y2 - y1) >= std::abs(x2 - x1);
      for (const auto& [x, y] : set) {
        ASSERT_GE(x, std::min(x1, x2));
        ASSERT_LE(x, std::max(x1, x2));
        ASSERT_GE(y, std::min(y1, y2));
        ASSERT_LE(y, std::max(y1, y2));
      }
      // The left end is always drawn; the right one unless the line is
      // horizontal.
      const auto left = x1 < x2 ? std::pair{x1, y1} : std::pair{x2, y2};
      const auto right = x1 < x2 ? std::pair{x2, y2} : std::pair{x1, y1};
      ASSERT_TRUE(set.count(left));
      ASSERT_EQ(set.count(right), y1 != y2 ? 1u : 0u);
      if (steep) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
          ASSERT_TRUE(std::any_of(set.begin(), set.end(), [y](auto p) { return p.second == y; }));
      } else {
        const int last = y1 == y2 ? std::max(x1, x2) - 1 : std::max(x1, x2);
        for (int x = std::min(x1, x2); x <= last; ++x)
          ASSERT_TRUE(std::any_of(set.begin(), set.end(), [x](auto p) { return p.first == x; }));
      }
    }
}

// A line whose ends lie on the first and last rows of a buffer that holds
// nothing else writes nowhere else (the sanitizer build sees any stray byte).
TEST(BlitLine, ShapesThatWouldLeaveTheirBoxStayInsideTheBuffer) {
  for (const auto& [x1, y1, x2, y2] :
       {std::array{0, 0, 3, 1}, {0, 1, 3, 0}, {3, 0, 0, 1}, {0, 0, 1, 3}, {1, 0, 0, 3}}) {
    const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
    std::vector<std::uint8_t> exact(static_cast<std::size_t>(w * h), 0);
    blit_line(exact.data(), w, x1, y1, x2, y2, 1);
    Pixels set;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (exact[y * w + x])
          set.insert({x, y});
    EXPECT_EQ(set, reference_line(x1, y1, x2, y2));
    EXPECT_EQ(drawn(x1, y1, x2, y2), set);
  }
}

TEST(BlitFrame, OutlinesTheInclusiveRectangle) {
  Canvas canvas;
  blit_frame(canvas.origin(), Canvas::pitch, 0, 0, 3, 2, 1);
  EXPECT_EQ(canvas.with(1).size(), 10u);
  for (const auto& [l, t, r, b] : {std::array{0, 0, 3, 2}, {2, 3, 20, 4}, {5, 5, 6, 30}, {1, 1, 35, 35}}) {
    Canvas c;
    blit_frame(c.origin(), Canvas::pitch, l, t, r, b, 1);
    Pixels outline;
    for (int x = l; x <= r; ++x)
      outline.insert({x, t}), outline.insert({x, b});
    for (int y = t; y <= b; ++y)
      outline.insert({l, y}), outline.insert({r, y});
    EXPECT_EQ(c.with(1), outline);
  }
}

TEST(BlitBevelFrame, LightTopAndLeftDarkBottomAndRight) {
  for (const auto& [l, t, r, b] : {std::array{0, 0, 3, 2}, {2, 3, 20, 9}, {4, 4, 5, 5}, {0, 0, 35, 35}}) {
    Canvas c;
    blit_bevel_frame(c.origin(), Canvas::pitch, l, t, r, b, 1, 2);
    Pixels light, dark;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) {
        if (x != l && x != r && y != t && y != b)
          continue;
        if (x == r)
          dark.insert({x, y});
        else if (x == l || y == t)
          light.insert({x, y});
        else
          dark.insert({x, y});
      }
    EXPECT_EQ(c.with(1), light);
    EXPECT_EQ(c.with(2), dark);
    EXPECT_TRUE(dark.count({r, t}));
    EXPECT_TRUE(light.count({l, b}));
  }
}

} // namespace
