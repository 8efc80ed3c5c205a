// Bitmap fonts: the file read through the archive layer, drawn into buffers
// and compared with the glyph pictures placed by hand; the metrics; damaged
// files refused without leaks.

#include "foundation/memory.h"
#include "graphics/bitmap_font.h"
#include "graphics/color.h"
#include "graphics/support_canvas.h"
#include "graphics/support_fonts.h"
#include "graphics/text.h"

#include <gtest/gtest.h>

#include <utility>

using test_support::BitmapSource;
using test_support::Bytes;
using test_support::Canvas;
using test_support::FontFiles;
using test_support::Picture;

namespace {

constexpr std::uint8_t INK = 200;

const Picture GLYPH_A{".##.", "#..#", "####", "#..#", "#..#"};
const Picture GLYPH_W{"#...#...#", "#...#...#", "#.#.#.#.#", "##.###.##", "#.......#"};
const Picture GLYPH_DOT{".", ".", ".", ".", "#"};
const Picture GLYPH_SPACE{"...", "...", "...", "...", "..."};

// Height 5, spacing 1, characters 0..99: 'd' (100) and above do not exist.
BitmapSource sample_font() {
  return {.height = 5,
          .spacing = 1,
          .count = 100,
          .glyphs = {{'A', GLYPH_A}, {'W', GLYPH_W}, {'.', GLYPH_DOT}, {' ', GLYPH_SPACE}}};
}

const Picture& picture_of(char c) {
  static const std::map<int, Picture> glyphs = sample_font().glyphs;
  return glyphs.at(c);
}

// Set bits of the pictures at the given places (relative to the text's
// origin); the underline, when asked for, over row 4 up to `underline`.
Canvas expected_canvas(const std::vector<std::pair<char, int>>& places, int ox, int oy, int underline) {
  Canvas canvas(64, 12);
  for (const auto& [c, x] : places) {
    const Picture& picture = picture_of(c);
    for (int y = 0; y < static_cast<int>(picture.size()); ++y)
      for (int i = 0; i < static_cast<int>(picture[y].size()); ++i)
        if (picture[y][i] == '#')
          canvas.at(ox + x + i, oy + y) = INK;
  }
  for (int x = 0; x < underline; ++x)
    canvas.at(ox + x, oy + 4) = INK;
  return canvas;
}

class BitmapFontTest : public ::testing::Test {
protected:
  void SetUp() override {
    font_reset_managers();
    files.put("font0.fon", test_support::encode_fon(sample_font()));
  }
  void TearDown() override {
    font_stop();
    font_reset_managers();
  }
  FontFiles files;
};

struct DrawCase {
  const char* text;
  int width;
  std::uint32_t flags;
  std::vector<std::pair<char, int>> places;
  int underline; // -1: no underline row
};

TEST_F(BitmapFontTest, DrawsGlyphsWherePlacedAndNothingElse) {
  const std::vector<DrawCase> cases{
      {"AW.", 60, 0, {{'A', 0}, {'W', 5}, {'.', 15}}, -1},
      // 'd' is outside the font: skipped without advancing.
      {"AdA", 60, 0, {{'A', 0}, {'A', 5}}, -1},
      // The second glyph would end at 15 > 14: it and all after it are cut.
      {"AWA", 14, TEXT_UNDERLINE, {{'A', 0}}, 5},
      {"A", 5, 0, {{'A', 0}}, -1},
      // Narrower than the first character: nothing, underline of length 0.
      {"A", 4, TEXT_UNDERLINE, {}, 0},
      // Cells of widest 9 + spacing 1 = 10; a glyph of width 4 sits
      // (10 - 1 - 4) / 2 = 2 into its cell, the space 3, 'W' 0.
      {"A W", 60, TEXT_MONO | TEXT_UNDERLINE, {{'A', 2}, {' ', 13}, {'W', 20}}, 30},
      {"WA", 19, TEXT_MONO, {{'W', 0}}, -1},
  };
  ASSERT_EQ(font_start(), 0);
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.text);
    Canvas canvas(64, 12);
    font_draw_text(canvas.origin(2, 3), c.text, c.width, canvas.width, INK | c.flags);
    const Canvas expected = expected_canvas(c.places, 2, 3, c.underline);
    EXPECT_EQ(canvas.pixels, expected.pixels);
  }
}

// A palette with white at 0 and the only black at 9: the shadow colour,
// color_table[0], is 9.
void build_palette_with_black_at_9() {
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(40 + (i * 37) % 200);
    palette[3 * i + 1] = static_cast<std::uint8_t>(40 + (i * 91) % 200);
    palette[3 * i + 2] = static_cast<std::uint8_t>(40 + (i * 53) % 200);
  }
  palette[0] = palette[1] = palette[2] = 255;
  palette[27] = palette[28] = palette[29] = 0;
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
}

TEST_F(BitmapFontTest, ShadowIsABlackCopyOneRightOneDown) {
  build_palette_with_black_at_9();
  ASSERT_EQ(color_table[0], 9);
  ASSERT_EQ(font_start(), 0);
  Canvas canvas(64, 12);
  font_draw_text(canvas.origin(2, 3), "AW", 60, canvas.width, 0 | TEXT_SHADOW | TEXT_UNDERLINE);
  // The expected picture: the black copy with its underline at (3, 4), then
  // the white text with its own at (2, 3).
  Canvas expected(64, 12);
  const Canvas shadow = expected_canvas({{'A', 0}, {'W', 5}}, 3, 4, 15);
  const Canvas text = expected_canvas({{'A', 0}, {'W', 5}}, 2, 3, 15);
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    if (shadow.pixels[i] == INK)
      expected.pixels[i] = 9;
    if (text.pixels[i] == INK)
      expected.pixels[i] = 0;
  }
  EXPECT_EQ(canvas.pixels, expected.pixels);
}

TEST_F(BitmapFontTest, Metrics) {
  ASSERT_EQ(font_start(), 0);
  EXPECT_EQ(font_line_height(), 5);
  EXPECT_EQ(font_letter_gap(), 1);
  EXPECT_EQ(font_glyph_width('W'), 9);
  EXPECT_EQ(font_glyph_width('.'), 1);
  // 'd' counts nothing in the proportional width but takes a cell.
  EXPECT_EQ(font_text_width("AW.d"), 5 + 10 + 2);
  EXPECT_EQ(font_cell_width(), 10);
  EXPECT_EQ(font_fixed_width("AW.d"), 40);
  EXPECT_EQ(font_text_area("AW.d"), 17 * 5);
  EXPECT_EQ(font_text_width(""), 0);
}

TEST_F(BitmapFontTest, StartSelectsTheFirstFontThatLoadsAndSkipsMissingOnes) {
  BitmapSource tall = sample_font();
  tall.height = 7;
  for (Picture* p : {&tall.glyphs['A'], &tall.glyphs['W'], &tall.glyphs['.'], &tall.glyphs[' ']})
    p->insert(p->begin(), 2, std::string(p->at(0).size(), '.'));
  files.put("font0.fon", Bytes{1, 2, 3}); // damaged
  files.put("font3.fon", test_support::encode_fon(tall));
  files.put("font5.fon", test_support::encode_fon(sample_font()));
  ASSERT_EQ(font_start(), 0);
  EXPECT_EQ(font_current(), 3);
  EXPECT_EQ(font_line_height(), 7);
  EXPECT_EQ(bitmap_font(0).count, 0);
  font_select(5);
  EXPECT_EQ(font_current(), 5);
  EXPECT_EQ(font_line_height(), 5);
  // An absent font changes nothing: font 5 stays in use.
  font_select(4);
  EXPECT_EQ(font_line_height(), 5);
  EXPECT_EQ(font_glyph_width('W'), 9);
}

TEST(BitmapFontStart, NoFontFails) {
  FontFiles files;
  font_reset_managers();
  EXPECT_EQ(font_start(), -1);
  EXPECT_EQ(font_current(), 0);
  EXPECT_EQ(font_line_height(), 0);
}

TEST_F(BitmapFontTest, MetricsOfAbsurdFontsStopAtTheLargestInt) {
  // Height 0 needs no data, whatever the widths.
  BitmapSource flat{.height = 0, .spacing = 0x7FFFFFFF, .count = 66, .glyphs = {}};
  Bytes bytes = test_support::encode_fon(flat);
  test_support::put_le32(bytes, 20 + 8 * 'A', 0x7FFFFFFF);
  files.put("font0.fon", bytes);
  ASSERT_EQ(font_start(), 0);
  EXPECT_EQ(font_text_width("AAAA"), 0x7FFFFFFF);
  EXPECT_EQ(font_cell_width(), 0x7FFFFFFF);
  EXPECT_EQ(font_fixed_width("AA"), 0x7FFFFFFF);
  EXPECT_EQ(font_text_width("\x01"), 0x7FFFFFFF); // a width-0 glyph plus the spacing
  std::uint8_t pixel = 3;
  font_draw_text(&pixel, "AAA", 1, 1, 9 | TEXT_UNDERLINE);
  EXPECT_EQ(pixel, 3);
}

struct Damage {
  const char* what;
  void (*apply)(Bytes& bytes);
};

TEST_F(BitmapFontTest, DamagedFilesAreRefusedWithoutLeaks) {
  // The data block holds ' ', '.', 'A' (5 bytes each) and 'W' (10 bytes),
  // 25 bytes; the last entry, character 99, has width 0 and offset 25.
  const std::vector<Damage> damages{
      {"short header", [](Bytes& b) { b.resize(19); }},
      {"no glyphs", [](Bytes& b) { test_support::put_le32(b, 0, 0); }},
      {"negative count", [](Bytes& b) { test_support::put_le32(b, 0, 0xFFFFFFF0); }},
      {"entries past the end", [](Bytes& b) { test_support::put_le32(b, 0, 0x10000000); }},
      {"negative height", [](Bytes& b) { test_support::put_le32(b, 4, 0xFFFFFFFF); }},
      {"taller than the data", [](Bytes& b) { test_support::put_le32(b, 4, 6); }},
      {"negative spacing", [](Bytes& b) { test_support::put_le32(b, 8, 0xFFFFFFFE); }},
      {"negative width", [](Bytes& b) { test_support::put_le32(b, 20 + 8 * 'W', 0xFFFFFFF7); }},
      {"wide glyph past the data", [](Bytes& b) { test_support::put_le32(b, 20 + 8 * 'W', 40); }},
      {"offset past the data", [](Bytes& b) { test_support::put_le32(b, 24 + 8 * 'A', 10000); }},
      {"negative offset", [](Bytes& b) { test_support::put_le32(b, 24 + 8 * 'A', 0xFFFFFFFF); }},
      {"last offset past the file",
       [](Bytes& b) { test_support::put_le32(b, 20 + 8 * 99, 8); }}, // last glyph needs 5 more bytes
      {"data cut short", [](Bytes& b) { b.pop_back(); }},
  };
  const GuardCounters before = guard_counters();
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    Bytes bytes = test_support::encode_fon(sample_font());
    damage.apply(bytes);
    files.put("bad.fon", bytes);
    BitmapFont font{};
    EXPECT_EQ(bitmap_font_load("bad.fon", font), -1);
    EXPECT_EQ(font.count, 0);
    EXPECT_EQ(font.glyphs, nullptr);
    EXPECT_EQ(guard_counters().blocks, before.blocks);
  }
  BitmapFont good{};
  ASSERT_EQ(bitmap_font_load("font0.fon", good), 0);
  EXPECT_EQ(good.count, 100);
  EXPECT_EQ(good.widest, 9);
  bitmap_font_free(good);
}

} // namespace
