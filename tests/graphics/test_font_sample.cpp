// The viewer's font sheet: glyphs where the advances put them, nothing else
// inked, and the anti-aliased levels as shades from white to black.

#include "graphics/support_fonts.h"
#include "tools/fontsample/font_sample.h"

#include <gtest/gtest.h>

#include <algorithm>

using test_support::AaSource;
using test_support::BitmapSource;
using test_support::Picture;

namespace {

const Picture GLYPH_A{".##.", "#..#", "####", "#..#", "#..#"};
const Picture GLYPH_W{"#...#...#", "#...#...#", "#.#.#.#.#", "##.###.##", "#.......#"};
const Picture GLYPH_DOT{".", ".", ".", ".", "#"};

int ink_of(const Picture& picture) {
  int count = 0;
  for (const std::string& row : picture)
    count += static_cast<int>(std::count(row.begin(), row.end(), '#'));
  return count;
}

TEST(FontSample, BitmapGlyphsWhereTheAdvancesPutThem) {
  // Characters 0..99, spacing 1: every character without a picture still
  // advances by 1.
  const BitmapSource source{
      .height = 5, .spacing = 1, .count = 100, .glyphs = {{'A', GLYPH_A}, {'W', GLYPH_W}, {'.', GLYPH_DOT}}};
  FontSample sample;
  std::string error;
  ASSERT_TRUE(font_sample_render(test_support::encode_fon(source), false, sample, error)) << error;
  // Lines: the pangram (no inked character of this font in it), then
  // codes 32-63, 64-95, 96-127 and four more rows.
  ASSERT_EQ(sample.height, 8 * 5 + 2 * FONT_SAMPLE_MARGIN);
  ASSERT_EQ(sample.palette.size(), 768u);
  const auto expect_picture = [&](const Picture& picture, int x0, int y0) {
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < static_cast<int>(picture[0].size()); ++x)
        EXPECT_EQ(sample.pixels[(y0 + y) * sample.width + x0 + x], picture[y][x] == '#' ? 0 : 255)
            << x << "," << y;
  };
  const int m = FONT_SAMPLE_MARGIN;
  // Row of 64..95: '@' advances 1, so 'A' at 1; 'W' after 22 one-pixel
  // characters and 'A' (4 + 1).
  expect_picture(GLYPH_A, m + 1, m + 2 * 5);
  expect_picture(GLYPH_W, m + 27, m + 2 * 5);
  // Row of 32..63: '.' (46) after 14 one-pixel characters.
  expect_picture(GLYPH_DOT, m + 14, m + 1 * 5);
  const auto ink = std::count(sample.pixels.begin(), sample.pixels.end(), 0);
  const auto paper = std::count(sample.pixels.begin(), sample.pixels.end(), 255);
  EXPECT_EQ(ink, ink_of(GLYPH_A) + ink_of(GLYPH_W) + ink_of(GLYPH_DOT));
  EXPECT_EQ(ink + paper, static_cast<long>(sample.pixels.size()));
}

TEST(FontSample, AntiAliasedLevelsDarkenWithTheirNumber) {
  // One glyph, 'x', with the levels 0..7 side by side.
  const AaSource source{
      .glyph_height = 1, .spacing = 0, .space_width = 1, .line_gap = 0, .glyphs = {{'x', {".1234567"}}}};
  FontSample sample;
  std::string error;
  ASSERT_TRUE(font_sample_render(test_support::encode_aaf(source), true, sample, error)) << error;
  // "x" is code 120: line 3 (codes 96-127), after 24 characters of width 0
  // and spacing 0, so at the line's start.
  const int m = FONT_SAMPLE_MARGIN;
  const std::uint8_t* row = &sample.pixels[(m + 3) * sample.width + m];
  EXPECT_EQ(row[0], 255);
  for (int level = 1; level <= 7; ++level)
    EXPECT_LT(row[level], row[level - 1]) << level;
  // Level 7 is the text colour as the colour table gives it: black's cell
  // of 8-bit space is centred on (4, 4, 4), which is grey 4 of the ramp.
  EXPECT_EQ(row[7], 4);
}

TEST(FontSample, DamagedFontsAreNamed) {
  FontSample sample;
  std::string error;
  EXPECT_FALSE(font_sample_render({1, 2, 3}, false, sample, error));
  EXPECT_NE(error.find("bitmap font"), std::string::npos);
  EXPECT_FALSE(font_sample_render({'A', 'A', 'F', 'F'}, true, sample, error));
  EXPECT_NE(error.find("anti-aliased font"), std::string::npos);
}

} // namespace
