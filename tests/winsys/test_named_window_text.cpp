// Aligned and wrapped text of named windows, pixel by pixel against the
// test font drawn by a plain loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "winsys/named_window.h"
#include "winsys/support_named.h"
#include "winsys/window_manager.h"

using named_test::FONT_HEIGHT;
using named_test::NamedSession;
using named_test::render_text;
using named_test::TextPicture;

namespace {

constexpr int WIN_W = 120;
constexpr int WIN_H = 40;
constexpr std::uint8_t BACKGROUND = 9;
constexpr std::uint8_t INK = 200;
constexpr int NO_FILL = 0x2000000;
// GROW makes a print one pixel wider and taller, with a shadow in color_table[0] one pixel down
// and right of the ink. GrowMakesTheLineOneWiderAndTaller sees "ab" go from 8×5 to 9×6.
constexpr int GROW = 0x10000;

using Pixels = std::vector<std::uint8_t>;

int make_window() {
  EXPECT_GE(named_win_create("text", 0, 0, WIN_W, WIN_H, BACKGROUND, 0), 0);
  EXPECT_GE(named_win_select("text"), 0);
  // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
  // returning void.
  return named_win_current_id();
}

Pixels window_pixels() {
  const std::uint8_t* buffer = named_win_get_buffer();
  return Pixels(buffer, buffer + WIN_W * WIN_H);
}

// The text as the font draws it with `flags`: with GROW one column and row
// more, holding the shadow (the nearest black) one pixel down and right
// under the ink.
TextPicture drawn(const std::string& text, int flags) {
  TextPicture ink = render_text(text, INK);
  if ((flags & GROW) == 0)
    return ink;
  TextPicture grown;
  grown.width = ink.width + 1;
  grown.height = ink.height + 1;
  // The grown picture starts as index 0, which keyed placement skips and opaque placement writes.
  grown.pixels.assign(static_cast<std::size_t>(grown.width * grown.height), 0);
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (ink.pixels[static_cast<std::size_t>(y * ink.width + x)] != 0)
        grown.pixels[static_cast<std::size_t>((y + 1) * grown.width + x + 1)] = color_table[0];
  // Ink is written after all shadows, so where one glyph's shadow falls on another glyph's ink,
  // the ink wins.
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (ink.pixels[static_cast<std::size_t>(y * ink.width + x)] != 0)
        grown.pixels[static_cast<std::size_t>(y * grown.width + x)] = INK;
  return grown;
}

// Columns [from, from + columns) of the picture placed at (x, y) of a
// window of the background colour, cut to the window; index 0 left out
// when keyed.
Pixels place(const TextPicture& picture, int from, int columns, int x, int y, bool keyed, Pixels window) {
  for (int row = 0; row < picture.height; ++row) {
    for (int c = 0; c < columns; ++c) {
      const int wx = x + c, wy = y + row;
      if (wx < 0 || wy < 0 || wx >= WIN_W || wy >= WIN_H)
        continue;
      // The caller must keep from + columns within picture.width, because only window bounds are
      // checked. window is taken by value and returned, so calls can be chained.
      const std::uint8_t p = picture.pixels[static_cast<std::size_t>(row * picture.width + from + c)];
      if (!keyed || p != 0)
        window[static_cast<std::size_t>(wy * WIN_W + wx)] = p;
    }
  }
  return window;
}

struct AlignCase {
  const char* label;
  std::string text;
  int length;
  int width;
  int bottom;
  int x;
  int y;
  int flags;
  int alignment;
};

// The aligned print's placement, from the rules: the picture is tw wide;
// left copies min(tw, width) columns; right and centre shift a narrower
// picture and cut a wider one from its end or its middle.
Pixels expected_aligned(const AlignCase& c) {
  Pixels window(WIN_W * WIN_H, BACKGROUND);
  // Rows are judged against FONT_HEIGHT even with GROW. A print whose y + FONT_HEIGHT passes
  // bottom draws nothing at all, not a cut line.
  if (FONT_HEIGHT + c.y > c.bottom)
    return window;
  const TextPicture picture = drawn(c.text.substr(0, static_cast<std::size_t>(c.length)), c.flags);
  const int tw = picture.width;
  int from = 0, x = c.x;
  const int columns = std::min(tw, c.width);
  // Alignment 1 is right, 2 is centre, and any other value, such as 7 in other_alignment, lays out
  // as left. For WIDE (60 pixels) in width 20, right starts at column 40. A narrower "abc" is
  // shifted by width - tw instead.
  if (c.alignment == 1) {
    if (tw > c.width)
      from = tw - c.width;
    else
      x += c.width - tw;
  } else if (c.alignment == 2) {
    if (tw > c.width)
      from = (tw - c.width) / 2;
    else
      x += (c.width - tw) / 2;
  }
  return place(picture, from, columns, x, c.y, (c.flags & NO_FILL) != 0, window);
}

class AlignedPrint : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignedPrint, MatchesThePlainLoop) {
  const AlignCase& c = GetParam();
  NamedSession session;
  const int window = make_window();
  named_win_print_aligned(window, c.text.c_str(), c.length, c.width, c.bottom, c.x, c.y, INK | c.flags,
                          c.alignment);
  const Pixels expected = expected_aligned(c);
  const Pixels got = window_pixels();
  // Checking pixel by pixel names the first differing pixel. The final check stops a case from
  // passing when both sides are plain background.
  for (int i = 0; i < WIN_W * WIN_H; ++i)
    ASSERT_EQ(got[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
        << "pixel " << i % WIN_W << "," << i / WIN_W;
  EXPECT_NE(got, Pixels(WIN_W * WIN_H, BACKGROUND)) << "something is drawn";
}

const std::string WIDE = "mmmmmmmmmm"; // 60 pixels

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignedPrint,
    ::testing::Values(AlignCase{"left", "abc", 99, 50, 99, 5, 2, NO_FILL, 0},
                      AlignCase{"right", "abc", 99, 50, 99, 5, 2, NO_FILL, 1},
                      AlignCase{"centre", "abc wil", 99, 50, 99, 5, 2, NO_FILL, 2},
                      AlignCase{"left_cut", WIDE, 99, 20, 99, 5, 2, NO_FILL, 0},
                      AlignCase{"right_shows_end", WIDE, 99, 20, 99, 5, 2, NO_FILL, 1},
                      AlignCase{"centre_shows_middle", WIDE + "a", 99, 20, 99, 5, 2, NO_FILL, 2},
                      AlignCase{"length_cuts", "abcdef", 3, 50, 99, 5, 2, NO_FILL, 0},
                      AlignCase{"other_alignment", "abc", 99, 50, 99, 5, 2, NO_FILL, 7},
                      AlignCase{"rows_cut_at_window", "abc", 99, 50, 99, 5, 37, NO_FILL, 0},
                      AlignCase{"columns_cut_at_window", WIDE, 99, 100, 99, 90, 2, NO_FILL, 0},
                      AlignCase{"left_of_window", "abc", 99, 50, 99, -4, 2, NO_FILL, 0},
                      AlignCase{"opaque", "abc", 99, 50, 99, 5, 2, 0, 0},
                      AlignCase{"grown_right", "abc", 99, 50, 99, 5, 2, NO_FILL | GROW, 1},
                      AlignCase{"grown_opaque_centre", "abc", 99, 51, 99, 5, 2, GROW, 2}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.label); });

TEST(AlignedPrintEdges, NothingBeyondTheBottomOrWithoutText) {
  NamedSession session;
  const int window = make_window();
  // Bottom is one row short, then empty text, zero width, an unknown window id and null text: none
  // of these draw. Only the fourth call does, and it is opaque, matching flags 0 in the expected
  // picture.
  named_win_print_aligned(window, "abc", 99, 50, 2 + FONT_HEIGHT - 1, 5, 2, INK | NO_FILL, 0);
  named_win_print_aligned(window, "", 99, 50, 99, 5, 2, INK, 0);
  named_win_print_aligned(window, "abc", 99, 0, 99, 5, 2, INK, 0);
  named_win_print_aligned(window, "abc", 99, 50, 99, 5, 2, INK, 0); // the usable one
  named_win_print_aligned(window + 100, "abc", 99, 50, 99, 5, 2, INK, 0);
  named_win_print_aligned(window, nullptr, 99, 50, 99, 5, 2, INK, 0);
  Pixels expected = expected_aligned(AlignCase{"", "abc", 99, 50, 99, 5, 2, 0, 0});
  EXPECT_EQ(window_pixels(), expected) << "only the one usable call drew";
}

TEST(AlignedPrintEdges, GrowMakesTheLineOneWiderAndTaller) {
  NamedSession session;
  const int window = make_window();
  // Opaque prints write their whole picture: its size shows.
  named_win_print_aligned(window, "ab", 99, 100, 99, 0, 0, INK, 0);
  named_win_print_aligned(window, "ab", 99, 100, 99, 0, 10, INK | GROW, 0);
  const Pixels got = window_pixels();
  const auto written = [&](int top, int rows) {
    int right = -1, bottom = -1;
    for (int y = top; y < top + rows; ++y)
      for (int x = 0; x < WIN_W; ++x)
        if (got[static_cast<std::size_t>(y * WIN_W + x)] != BACKGROUND) {
          right = std::max(right, x);
          bottom = std::max(bottom, y - top);
        }
    // right + 1 and bottom + 1 give the width and height of what was written, or 0 and 0 when
    // nothing was.
    return std::pair{right + 1, bottom + 1};
  };
  EXPECT_EQ(written(0, 10), (std::pair{8, 5}));
  EXPECT_EQ(written(10, 10), (std::pair{9, 6}));
}

struct WrapCase {
  const char* label;
  std::string text;
  int width;
  std::vector<std::string> lines;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, LinesAndPixels) {
  const WrapCase& c = GetParam();
  NamedSession session;
  const int window = make_window();
  char** lines = nullptr;
  const int count = named_win_wrap(c.text.c_str(), c.width, 0, &lines);
  std::vector<std::string> got;
  for (int i = 0; i < count; ++i)
    got.emplace_back(lines[i]);
  named_win_free_lines(lines, count);
  EXPECT_EQ(got, c.lines);
  // named_win_count_lines must agree with the number of lines named_win_wrap returned.
  EXPECT_EQ(named_win_count_lines(c.text.c_str(), c.width, 0), static_cast<int>(c.lines.size()));

  constexpr int x = 3, y = 1;
  const int height = WIN_H - 2;
  EXPECT_EQ(named_win_print_wrapped(window, c.text.c_str(), c.width, height, x, y, INK | NO_FILL, 0),
            static_cast<int>(c.lines.size()));
  Pixels expected(WIN_W * WIN_H, BACKGROUND);
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const int top = y + static_cast<int>(i) * FONT_HEIGHT;
    if (top + FONT_HEIGHT > y + height)
      break;
    const TextPicture picture = render_text(c.lines[i], INK);
    // A line can be wider than the box. In glyph_wider_than_the_box, each 6-pixel "m" is cut to 4
    // columns.
    expected = place(picture, 0, std::min(picture.width, c.width), x, top, true, expected);
  }
  EXPECT_EQ(window_pixels(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(WrapCase{"at_spaces", "aaa bbb ccc", 15, {"aaa", "bbb", "ccc"}},
                      WrapCase{"space_at_the_edge", "aaa   bbb", 11, {"aaa", "bbb"}},
                      WrapCase{"word_wider_than_the_box", "abcdefgh", 10, {"ab", "cd", "ef", "gh"}},
                      WrapCase{"glyph_wider_than_the_box", "mmm", 4, {"m", "m", "m"}},
                      WrapCase{"long_word_after_a_short_one", "a bcdefghij", 13, {"a", "bcd", "efg", "hij"}},
                      WrapCase{"line_feeds", "aa\n  bb\n\ncc", 100, {"aa", "bb", "", "cc"}},
                      WrapCase{"fits", "aa bb", 100, {"aa bb"}}, WrapCase{"empty", "", 100, {}},
                      WrapCase{"more_lines_than_fit",
                               "a b c d e f g h i",
                               2,
                               {"a", "b", "c", "d", "e", "f", "g", "h", "i"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.label); });

TEST(WrapEdges, StartWidthTakesRoomOnTheFirstLineOnly) {
  NamedSession session;
  // A start width of 10 leaves 5 pixels on the first line only, so "aaa" is split into "a" and
  // "aa" before "bbb".
  EXPECT_EQ(named_win_count_lines("aaa bbb", 15, 10), 3); // "a", "aa", "bbb"
  EXPECT_EQ(named_win_count_lines("aaa bbb", 15, 0), 2);
  EXPECT_EQ(named_win_count_lines(nullptr, 15, 0), 0);
}

TEST(WrapEdges, LongTextsPrintTheirFirst255Characters) {
  NamedSession session;
  const int window = make_window();
  // 300 characters on one line: only what fits the window can show, and
  // nothing is written past the buffer.
  const std::string text(300, 'i');
  // The length is 300, but only the first 255 characters are drawn. Opaque drawing writes the
  // whole picture, which place then cuts to the window.
  named_win_print_aligned(window, text.c_str(), 300, 1000, 99, 0, 0, INK, 0);
  const TextPicture picture = render_text(text.substr(0, 255), INK);
  EXPECT_EQ(window_pixels(),
            place(picture, 0, std::min(picture.width, 1000), 0, 0, false, Pixels(WIN_W * WIN_H, BACKGROUND)));
}

} // namespace
