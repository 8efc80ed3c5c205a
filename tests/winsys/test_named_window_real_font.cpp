// Aligned and wrapped text in a real proportional font: mkfont renders
// DejaVu Sans as the sample disc's fonts are made, and the test reads the
// file on its own to draw the expected pixels with a plain loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "winsys/named_window.h"
#include "winsys/support_named.h"

using named_test::NamedSession;

namespace {

// The fixture asserts that this file exists before building a font from it, so a system without it
// fails in SetUp rather than part-way through a test.
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int WIN_W = 200;
constexpr int WIN_H = 60;
constexpr std::uint8_t BACKGROUND = 9;
constexpr std::uint8_t INK = 200;
// NO_FILL is ORed into the colour argument of the prints. The expected pictures below treat such
// prints as keyed: only ink pixels are written, and every other pixel keeps the window's colour.
constexpr int NO_FILL = 0x2000000;

// The font file as the test reads it: count, height, spacing, 8 unused
// bytes, (width, offset) per glyph, then one-bit rows, leftmost pixel in
// the top bit.
struct Font {
  std::string bytes;
  int count = 0, height = 0, spacing = 0;
  // The bytes are read as a little-endian 32-bit value, each cast through unsigned char so a byte
  // of 0x80 or more does not sign-extend. The caller must keep at + 3 inside bytes.
  int get(std::size_t at) const {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
  }
  int width(char c) const {
    const int code = static_cast<unsigned char>(c);
    // The glyph table starts at byte 20, after the four header fields, with 8 bytes per code and
    // the width first. For example, 'a' (97) has its width at 20 + 776 = 796. Codes at or beyond
    // count get width 0, so place draws nothing for them and text_width adds only spacing.
    return code < count ? get(20 + 8 * static_cast<std::size_t>(code)) : 0;
  }
  bool ink(char c, int x, int y) const {
    const int code = static_cast<unsigned char>(c);
    // Bitmaps begin right after the count glyph entries, and a glyph's offset is relative to that
    // start. Each row takes ceil(width / 8) bytes, so a 9-pixel glyph has 2-byte rows and pixel x
    // sits in byte x / 8 under mask 0x80 >> (x % 8).
    const std::size_t data = 20 + 8 * static_cast<std::size_t>(count);
    const int offset = get(24 + 8 * static_cast<std::size_t>(code));
    const int stride = (width(c) + 7) / 8;
    const auto byte =
        static_cast<unsigned char>(bytes[data + static_cast<std::size_t>(offset + y * stride + x / 8)]);
    return (byte & (0x80 >> (x % 8))) != 0;
  }
  // Glyph widths plus the spacing after each glyph.
  int text_width(const std::string& text) const {
    // This includes the spacing after the last glyph. For two glyphs 5 and 6 wide with spacing 1,
    // text_width is 13 and run_width is 12.
    int w = 0;
    for (char c : text)
      w += width(c) + spacing;
    return w;
  }
  // Glyph widths plus the spacing between glyphs (the wrap's measure).
  int run_width(const std::string& text) const { return text.empty() ? 0 : text_width(text) - spacing; }
};

// The output file is named after the current test. It is read whole and then removed. Failures are
// recorded with EXPECT, so a Font is still returned, with count 0 when the header is short, and
// SetUp's assertion on count stops the test.
Font make_font(int pixels) {
  const std::string out = ::testing::TempDir() + "named_real_font_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".fon";
  const std::string command = std::string(DISC_BIN_DIR) + "/mkfont " + DEJAVU + " " + std::to_string(pixels) +
                              " " + out + " >/dev/null 2>&1";
  // std::system returns 0 when the command succeeds. All output is discarded, so only the printed
  // command tells which run failed.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Font font;
  std::ifstream in(out, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  font.bytes = all.str();
  std::filesystem::remove(out);
  EXPECT_GE(font.bytes.size(), 20u);
  if (font.bytes.size() >= 20) {
    font.count = font.get(0);
    font.height = font.get(4);
    font.spacing = font.get(8);
  }
  return font;
}

using Pixels = std::vector<std::uint8_t>;

// Columns [from, from + columns) of the text drawn at (x, y), keyed.
void place(const Font& font, const std::string& text, int from, int columns, int x, int y, Pixels& window) {
  // at is the x of the current glyph in the whole text's picture, advanced by width plus spacing.
  // column shifts it by from, so glyph columns before from or at from + columns and beyond are
  // dropped, as are pixels outside the window.
  int at = 0;
  for (char c : text) {
    for (int gy = 0; gy < font.height; ++gy) {
      for (int gx = 0; gx < font.width(c); ++gx) {
        const int column = at + gx - from;
        const int wx = x + column, wy = y + gy;
        if (column < 0 || column >= columns || wx < 0 || wy < 0 || wx >= WIN_W || wy >= WIN_H)
          continue;
        if (font.ink(c, gx, gy))
          window[static_cast<std::size_t>(wy * WIN_W + wx)] = INK;
      }
    }
    at += font.width(c) + font.spacing;
  }
}

class RealFont : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DEJAVU)) << "fonts-dejavu-core is needed";
    // count must exceed 'z' so every letter of the test texts has a glyph entry rather than width
    // 0.
    font = make_font(13);
    ASSERT_GT(font.count, 'z');
    session = std::make_unique<NamedSession>("", font.bytes);
    // Selecting the window makes it the one that named_win_current_id, named_win_fill_rgb and
    // named_win_get_buffer work on.
    ASSERT_GE(named_win_create("t", 0, 0, WIN_W, WIN_H, BACKGROUND, 0), 0);
    ASSERT_GE(named_win_select("t"), 0);
  }
  void TearDown() override { session.reset(); }
  Pixels pixels() const {
    const std::uint8_t* b = named_win_get_buffer();
    return Pixels(b, b + WIN_W * WIN_H);
  }
  Font font;
  std::unique_ptr<NamedSession> session;
};

TEST_F(RealFont, RightAndCentreCutsOfAWideText) {
  const std::string text = "Install Duskfen now";
  const int tw = font.text_width(text);
  // Half the text's width forces every alignment to cut. With tw = 101, width is 50: left shows
  // columns 0..49, right starts at 51, and centre starts at 25.
  const int width = tw / 2;
  struct Case {
    int alignment;
    int from;
  } cases[] = {{0, 0}, {1, tw - width}, {2, (tw - width) / 2}};
  for (const Case& c : cases) {
    named_win_fill_rgb(0, 0, 0);
    named_win_print_aligned(named_win_current_id(), text.c_str(), 255, width, WIN_H, 10, 5, INK | NO_FILL,
                            c.alignment);
    // Pixel (0, 0) is never inked by a print at (10, 5), so it gives the palette index the black
    // fill produced.
    Pixels expected(WIN_W * WIN_H, pixels()[0]);
    place(font, text, c.from, width, 10, 5, expected);
    ASSERT_EQ(pixels(), expected) << "alignment " << c.alignment;
  }
}

TEST_F(RealFont, WrappedLinesAreFullAndKeepEveryWord) {
  const std::string text = "The quick brown fox jumps over the lazy dog; Supercalifragilistic words break.";
  const int width = 70;
  char** lines = nullptr;
  const int count = named_win_wrap(text.c_str(), width, 0, &lines);
  // The lines are copied into strings before named_win_free_lines releases them.
  std::vector<std::string> got(lines, lines + count);
  named_win_free_lines(lines, count);
  ASSERT_GE(count, 3);
  std::string joined;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string& line = got[i];
    EXPECT_LE(font.run_width(line), width) << line;
    EXPECT_FALSE(line.empty());
    EXPECT_NE(line.front(), ' ');
    // A line ends where the next word (or piece of a word too wide for a
    // line) would not have fitted.
    if (i + 1 < got.size()) {
      const std::string& next = got[i + 1];
      const std::size_t space = next.find(' ');
      // If the line followed directly by the next line's first character occurs in text, a word
      // was split here, so the next unit that failed to fit is one character. Otherwise it is the
      // next line's first word after a space. For example, a line "Superca" followed by
      // "lifrag..." gives "Supercal".
      const bool broken_word = text.find(line + next.substr(0, 1)) != std::string::npos;
      const std::string more = broken_word ? line + next.substr(0, 1) : line + " " + next.substr(0, space);
      EXPECT_GT(font.run_width(more), width) << "line " << i << " could hold more: " << more;
    }
    // No space is added where the join is contiguous in text (a split word), and one space
    // otherwise. Equality with text then shows that no characters were lost or repeated.
    joined += (joined.empty() || text.find(joined + line) != std::string::npos ? "" : " ") + line;
  }
  EXPECT_EQ(joined, text);

  named_win_fill_rgb(0, 0, 0);
  const std::uint8_t background = pixels()[0];
  EXPECT_EQ(
      named_win_print_wrapped(named_win_current_id(), text.c_str(), width, WIN_H - 4, 4, 2, INK | NO_FILL, 0),
      count);
  Pixels expected(WIN_W * WIN_H, background);
  for (int i = 0; i < count; ++i) {
    const int top = 2 + i * font.height;
    // Lines stack font.height apart from y = 2. The first line that would end below 2 + WIN_H - 4
    // is not drawn, and neither is any line after it.
    if (top + font.height > 2 + WIN_H - 4)
      break;
    place(font, got[static_cast<std::size_t>(i)], 0, width, 4, top, expected);
  }
  EXPECT_EQ(pixels(), expected);
}

} // namespace
