// Anti-aliased fonts: the file read through the archive layer, glyphs drawn
// through a blend table and compared with the glyph pictures placed by hand
// (each pixel the table's entry for its level and the background); the
// manager's selection rule, metrics and damaged files.

#include "foundation/track_memory.h"
#include "graphics/color.h"
#include "graphics/fontmgr.h"
#include "graphics/support_canvas.h"
#include "graphics/support_fonts.h"
#include "graphics/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <utility>

using test_support::AaSource;
using test_support::Bytes;
using test_support::Canvas;
using test_support::FontFiles;
using test_support::Picture;

namespace {

constexpr std::uint8_t INK = 77;

// Glyph height 6, spacing 1, space width 3 (its pixels are 5 wide), line gap 2.
AaSource sample_font() {
  return {.glyph_height = 6,
          .spacing = 1,
          .space_width = 3,
          .line_gap = 2,
          .glyphs = {{'A', {".f.", "3.c", "fff", "1.9"}},
                     {'g', {"2e", "a7", "4f", ".b", "ff", "8."}},
                     {'-', {"5555"}},
                     {' ', {"12345"}}}};
}

std::vector<std::uint8_t> random_blend(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> table(16 * 256);
  for (auto& entry : table)
    entry = static_cast<std::uint8_t>(random());
  return table;
}

// Places the pictures in order, bottom-aligned on row 6, each pixel through
// the table; then the underline on row 5.
Canvas expected_canvas(const std::vector<std::pair<char, int>>& places,
                       const std::vector<std::uint8_t>& blend, int ox, int oy, int underline) {
  const AaSource font = sample_font();
  Canvas canvas(64, 12);
  for (const auto& [c, x] : places) {
    const Picture& picture = font.glyphs.at(c);
    const int top = 6 - static_cast<int>(picture.size());
    for (int y = 0; y < static_cast<int>(picture.size()); ++y)
      for (int i = 0; i < static_cast<int>(picture[y].size()); ++i) {
        std::uint8_t& d = canvas.at(ox + x + i, oy + top + y);
        d = blend[test_support::aa_level(picture[y][i]) * 256 + d];
      }
  }
  for (int x = 0; x < underline; ++x)
    canvas.at(ox + x, oy + 5) = INK;
  return canvas;
}

class AaFontTest : public ::testing::Test {
protected:
  void SetUp() override {
    aa_font_exit();
    font_reset_managers();
  }
  void TearDown() override {
    aa_font_exit();
    font_reset_managers();
    color_stop();
    EXPECT_EQ(track_get_total(), 0);
  }
  FontFiles files;
};

struct DrawCase {
  const char* text;
  int width;
  std::uint32_t flags;
  std::vector<std::pair<char, int>> places;
  int underline; // -1: none
};

TEST_F(AaFontTest, DrawsEachPixelThroughTheBlendTable) {
  // Widest glyph 5 (the space's pixels; its advance is 3): cells of 5 + 1.
  const std::vector<DrawCase> cases{
      // The space advances 3 + 1 but draws its own 5 pixels over 'g'.
      {"A g-", 60, 0, {{'A', 0}, {' ', 4}, {'g', 8}, {'-', 11}}, -1},
      {"gA", 60, TEXT_UNDERLINE, {{'g', 0}, {'A', 3}}, 7},
      {"A-A", 9, 0, {{'A', 0}, {'-', 4}}, -1},
      {"A", 3, TEXT_UNDERLINE, {}, 0},
      // Cells of 6: 'A' (6 - 1 - 3) / 2 = 1 in, 'g' 1 in, '-' 1 / 2 = 0 in.
      {"Ag-", 60, TEXT_MONO | TEXT_UNDERLINE, {{'A', 1}, {'g', 7}, {'-', 12}}, 18},
      {"A-A", 17, TEXT_MONO, {{'A', 1}, {'-', 6}}, -1},
  };
  files.put("font0.aaf", test_support::encode_aaf(sample_font()));
  AaFont font{};
  ASSERT_EQ(aa_font_load("font0.aaf", font), 0);
  const std::vector<std::uint8_t> blend = random_blend(12);
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.text);
    Canvas canvas(64, 12);
    aa_font_draw(font, blend.data(), canvas.origin(3, 2), c.text, c.width, canvas.width, INK | c.flags);
    EXPECT_EQ(canvas.pixels, expected_canvas(c.places, blend, 3, 2, c.underline).pixels);
  }
  aa_font_free(font);
}

TEST_F(AaFontTest, SpaceCutAtTheAvailableWidth) {
  // "g " in 7 pixels: 'g' ends at 3, the space advances to 7 and would draw
  // 5 pixels from 3 to 8; only 3..6 may change.
  files.put("font0.aaf", test_support::encode_aaf(sample_font()));
  AaFont font{};
  ASSERT_EQ(aa_font_load("font0.aaf", font), 0);
  const std::vector<std::uint8_t> blend = random_blend(3);
  Canvas canvas(64, 12);
  const Canvas before = canvas;
  aa_font_draw(font, blend.data(), canvas.origin(0, 0), "g ", 7, canvas.width, INK);
  const Canvas reference = expected_canvas({{'g', 0}, {' ', 3}}, blend, 0, 0, -1);
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x)
      EXPECT_EQ(canvas.at(x, y), x < 7 ? reference.pixels[y * 64 + x] : before.pixels[y * 64 + x])
          << x << "," << y;
  aa_font_free(font);
}

TEST_F(AaFontTest, ManagerDrawsThroughTheTextColoursBlendTable) {
  std::mt19937 random(5);
  std::vector<std::uint8_t> palette(768);
  for (auto& c : palette)
    c = static_cast<std::uint8_t>(random());
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  files.put("font0.aaf", test_support::encode_aaf(sample_font()));
  ASSERT_EQ(aa_font_init(), 0);
  ASSERT_EQ(font_register_manager(&aa_font_manager()), 0);
  font_select(100);
  const std::uint8_t shade = color_table[0];
  ASSERT_EQ(blend_table_references(INK), 0);
  ASSERT_EQ(blend_table_references(shade), 0);

  Canvas canvas(64, 12);
  font_draw_text(canvas.origin(3, 2), "gA-", 60, canvas.width, INK | TEXT_SHADOW | TEXT_UNDERLINE);
  // Only the module's own reference is left on each table.
  EXPECT_EQ(blend_table_references(INK), 1);
  EXPECT_EQ(blend_table_references(shade), 1);

  const std::uint8_t* ink_table = blend_table_get(INK);
  const std::uint8_t* shade_table = blend_table_get(shade);
  ASSERT_NE(ink_table, nullptr);
  ASSERT_NE(shade_table, nullptr);
  // The shadow at (4, 3) through the shadow colour's table, underlined in
  // it; then the text at (3, 2) through the text colour's table.
  const std::vector<std::pair<char, int>> places{{'g', 0}, {'A', 3}, {'-', 7}};
  Canvas expected(64, 12);
  const AaSource font = sample_font();
  for (const auto& [table, ox, oy, colour] :
       {std::tuple{shade_table, 4, 3, shade}, std::tuple{ink_table, 3, 2, INK}}) {
    for (const auto& [c, x] : places) {
      const Picture& picture = font.glyphs.at(c);
      const int top = 6 - static_cast<int>(picture.size());
      for (int y = 0; y < static_cast<int>(picture.size()); ++y)
        for (int i = 0; i < static_cast<int>(picture[y].size()); ++i) {
          std::uint8_t& d = expected.at(ox + x + i, oy + top + y);
          d = table[test_support::aa_level(picture[y][i]) * 256 + d];
        }
    }
    for (int x = 0; x < 12; ++x)
      expected.at(ox + x, oy + 5) = colour;
  }
  EXPECT_EQ(canvas.pixels, expected.pixels);
  blend_table_release(INK);
  blend_table_release(shade);
}

TEST_F(AaFontTest, ManagerMetrics) {
  files.put("font0.aaf", test_support::encode_aaf(sample_font()));
  ASSERT_EQ(aa_font_init(), 0);
  ASSERT_EQ(font_register_manager(&aa_font_manager()), 0);
  font_select(100);
  EXPECT_EQ(font_current(), 100);
  EXPECT_EQ(font_line_height(), 8);
  EXPECT_EQ(font_letter_gap(), 1);
  EXPECT_EQ(font_glyph_width(' '), 3);
  EXPECT_EQ(font_glyph_width('g'), 2);
  // Characters without a glyph count their spacing.
  EXPECT_EQ(font_text_width("A gz"), (3 + 1) + (3 + 1) + (2 + 1) + (0 + 1));
  EXPECT_EQ(font_cell_width(), 6);
  EXPECT_EQ(font_fixed_width("A gz"), 24);
  EXPECT_EQ(font_text_area("A gz"), 12 * 8);
}

TEST_F(AaFontTest, SelectionFollowsTheLoadedCount) {
  struct Case {
    std::vector<int> files;
    int loaded;
    std::vector<int> selectable;
    std::vector<int> refused;
  };
  const std::vector<Case> cases{
      {{0, 2}, 2, {100, 102}, {101, 103, 110}},
      // Slot 5 holds data, but 5 is above the two that loaded.
      {{0, 5}, 2, {100}, {105, 101}},
      {{1}, 1, {101}, {100, 102}},
  };
  for (const Case& c : cases) {
    FontFiles own;
    font_reset_managers();
    // Each file's line gap is its number: the line height tells the slot.
    for (int n : c.files) {
      AaSource source = sample_font();
      source.line_gap = static_cast<std::uint16_t>(n);
      own.put("font" + std::to_string(n) + ".aaf", test_support::encode_aaf(source));
    }
    ASSERT_EQ(aa_font_init(), 0);
    EXPECT_EQ(aa_font_loaded_count(), c.loaded);
    ASSERT_EQ(font_register_manager(&aa_font_manager()), 0);
    // The first font that loaded is current after the start: a refused
    // number routes the operations here without changing the slot.
    font_select(c.refused.front());
    EXPECT_EQ(font_line_height(), 6 + c.files.front());
    for (int number : c.selectable) {
      font_select(number);
      EXPECT_EQ(font_current(), number);
      EXPECT_EQ(font_line_height(), 6 + number - 100);
    }
    for (int number : c.refused) {
      font_select(c.selectable.front());
      font_select(number);
      EXPECT_EQ(font_line_height(), 6 + c.selectable.front() - 100) << number;
    }
    aa_font_exit();
  }
}

TEST_F(AaFontTest, NoFontLoadsNothingAvailable) {
  files.put("font0.aaf", Bytes{'A', 'A', 'F', 'F'});
  EXPECT_EQ(aa_font_init(), -1);
  EXPECT_EQ(aa_font_loaded_count(), 0);
  ASSERT_EQ(font_register_manager(&aa_font_manager()), 0);
  font_select(100);
  EXPECT_EQ(font_line_height(), 0);
  EXPECT_EQ(font_text_width("abc"), 0);
  EXPECT_EQ(font_cell_width(), 0);
  std::uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  font_draw_text(pixels, "A", 8, 1, INK | TEXT_UNDERLINE);
  EXPECT_EQ(pixels[0], 1);
}

struct Damage {
  const char* what;
  void (*apply)(Bytes& bytes);
};

TEST_F(AaFontTest, ParsedFromMemoryAsFromTheFile) {
  const Bytes bytes = test_support::encode_aaf(sample_font());
  files.put("font0.aaf", bytes);
  AaFont loaded{};
  AaFont parsed{};
  ASSERT_EQ(aa_font_load("font0.aaf", loaded), 0);
  ASSERT_EQ(aa_font_parse(bytes.data(), bytes.size(), parsed), 0);
  EXPECT_EQ(parsed.glyph_height, 6);
  EXPECT_EQ(parsed.space_width, 3);
  EXPECT_EQ(parsed.line_gap, 2);
  EXPECT_EQ(parsed.glyphs['g'].height, 6);
  EXPECT_EQ(parsed.glyphs['g'].offset, 21u);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(parsed.glyphs[c].width, loaded.glyphs[c].width);
    EXPECT_EQ(parsed.glyphs[c].height, loaded.glyphs[c].height);
    EXPECT_EQ(parsed.glyphs[c].offset, loaded.glyphs[c].offset);
  }
  ASSERT_EQ(parsed.pixel_size, 33u);
  EXPECT_TRUE(std::equal(parsed.pixels, parsed.pixels + 33, bytes.begin() + 2060));
  EXPECT_TRUE(std::equal(loaded.pixels, loaded.pixels + 33, bytes.begin() + 2060));
  aa_font_free(loaded);
  aa_font_free(parsed);
}

TEST_F(AaFontTest, DamagedFilesAreRefused) {
  // Entry of code c at 12 + 8c; pixels in code order: ' ' (5), '-' (4),
  // 'A' (12), 'g' (12): 33 bytes after the header.
  const std::vector<Damage> damages{
      {"shorter than the header", [](Bytes& b) { b.resize(2059); }},
      {"wrong tag", [](Bytes& b) { b[3] = 'G'; }},
      {"offset past the data", [](Bytes& b) { test_support::put_be32(b, 12 + 8 * 'A' + 4, 31); }},
      {"huge offset", [](Bytes& b) { test_support::put_be32(b, 12 + 8 * 'A' + 4, 0xFFFFFFFF); }},
      {"wider than the data", [](Bytes& b) { test_support::put_be16(b, 12 + 8 * 'g', 1000); }},
      {"taller than the glyph height", [](Bytes& b) { test_support::put_be16(b, 12 + 8 * '-' + 2, 7); }},
      {"data cut short", [](Bytes& b) { b.pop_back(); }},
      {"level above 15", [](Bytes& b) { b[2060 + 7] = 16; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    Bytes bytes = test_support::encode_aaf(sample_font());
    ASSERT_EQ(bytes.size(), 2060u + 33u);
    damage.apply(bytes);
    files.put("bad.aaf", bytes);
    AaFont font{};
    EXPECT_EQ(aa_font_load("bad.aaf", font), -1);
    EXPECT_EQ(font.pixels, nullptr);
    EXPECT_EQ(font.glyph_height, 0);
    EXPECT_EQ(aa_font_parse(bytes.data(), bytes.size(), font), -1);
    EXPECT_EQ(font.pixels, nullptr);
    EXPECT_EQ(track_get_total(), 0);
  }
  // A glyph of width 0 may carry any height and offset: it draws nothing.
  Bytes empty_glyph = test_support::encode_aaf(sample_font());
  test_support::put_be16(empty_glyph, 12 + 8 * 'x' + 2, 500);
  test_support::put_be32(empty_glyph, 12 + 8 * 'x' + 4, 0xFFFFFF00);
  files.put("ok.aaf", empty_glyph);
  AaFont font{};
  EXPECT_EQ(aa_font_load("ok.aaf", font), 0);
  EXPECT_EQ(font.widest, 5);
  aa_font_free(font);
}

} // namespace
