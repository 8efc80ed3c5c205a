// The edit box repaints only what a key changed; the field must still look
// exactly as if it had been drawn whole. After every key of a long edit
// (typing, rubbing out, moving, inserting in the middle, scrolling past
// both edges, Escape) the field is compared with the same text drawn into
// a fresh field, and the screen with the window's buffer; between keys the
// blinking cursor is added to the comparison as a plain line.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/bitmap_font.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "winsys/controls_support.h"
#include "winsys/support_winsys.h"
#include "winsys/widget_state.h"
#include "winsys/widgets.h"

namespace {

using namespace controls_test;
using winsys_test::Session;

constexpr int WX = 50, WY = 50, WW = 300, WH = 100;
constexpr std::uint8_t WIN_COLOR = 20, BG = 7, INK = 200;
constexpr int FX = 10, FY = 12;
constexpr int REF_Y = 60; // where the fresh field is drawn, below the edited one

// font1.fon: proportional glyphs 2..6 pixels wide with no spacing, so that
// a shadow spills into the next glyph; each glyph its own pattern.
std::string narrow_font() {
  constexpr int count = 128, height = 9;
  std::string bytes(20 + 8 * count + count * height, '\0');
  auto put32 = [&](std::size_t at, int value) {
    for (int k = 0; k < 4; ++k)
      bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  put32(0, count);
  put32(4, height);
  put32(8, 0);
  for (int c = 0; c < count; ++c) {
    const int width = 2 + c % 5;
    put32(20 + 8 * static_cast<std::size_t>(c), width);
    put32(24 + 8 * static_cast<std::size_t>(c), c * height);
    for (int row = 0; row < height; ++row) {
      unsigned bits = 0;
      for (int x = 0; x < width; ++x)
        if ((x == 0 && c % 2 == 0) || (row + x + c) % 3 == 0)
          bits |= 0x80u >> x;
      bytes[20 + 8 * count + static_cast<std::size_t>(c * height + row)] = static_cast<char>(bits);
    }
  }
  return bytes;
}

struct RedrawCase {
  const char* name;
  int font;
  int color; // with text flags
  int width; // of the field
};

// Test listings name a case instead of dumping its bytes.
void PrintTo(const RedrawCase& c, std::ostream* out) {
  *out << c.name;
}

class EditRedraw : public ::testing::TestWithParam<RedrawCase> {
protected:
  void SetUp() override {
    session = std::make_unique<Session>(0, "", true);
    session->prefix().write("font1.fon", narrow_font());
    ASSERT_EQ(font_start(), 0); // loads font1 beside font0
    font_select(1);
    ASSERT_EQ(font_glyph_width('a'), 2 + 'a' % 5);
    font_select(0);
    window = open_window("edit", WX, WY, WW, WH, WIN_COLOR);
    widget_init();
  }
  void TearDown() override {
    widget_exit();
    session.reset();
  }

  // The edited field's rows of the window next to the same rows of a fresh
  // field holding the text the box shows, drawn whole.
  std::string compare_with_fresh(int field, bool with_cursor) {
    const RedrawCase& c = GetParam();
    const EditBoxState s = edit_box_state();
    if (text_field_get(field) == nullptr)
      return "no field";
    // A copy: creating the fresh field may move the table.
    const TextField edited_copy = *text_field_get(field);
    const TextField* edited = &edited_copy;
    const int fresh = text_field_create(window, FX, REF_Y, c.width, c.font, edited->align, c.color, BG);
    // Under the reference field, the window's own colour, as under the edited one.
    win_fill_rect(window, 0, REF_Y, WW, edited->height, WIN_COLOR);
    text_field_set_len(fresh, buffer + s.view_start, s.view_len);
    text_field_remove(fresh);
    std::vector<std::uint8_t> want = pixels_of(window);
    const std::vector<std::uint8_t> got = pixels_of(window);
    for (int y = 0; y < edited->height; ++y)
      for (int x = 0; x < WW; ++x)
        want[static_cast<std::size_t>((FY + y) * WW + x)] =
            want[static_cast<std::size_t>((REF_Y + y) * WW + x)];
    if (with_cursor && s.cursor_x >= 0 && s.cursor_x < WW) {
      font_select(c.font);
      const int ink = s.cursor_visible != 0 ? win_resolve_color(c.color) & 0xFF : BG;
      for (int y = FY; y < FY + font_line_height(); ++y)
        want[static_cast<std::size_t>(y * WW + s.cursor_x)] = static_cast<std::uint8_t>(ink);
      font_select(0);
    }
    // The field's own columns: a cursor standing left of a scrolled field
    // stays in the window, whichever way the field is drawn.
    std::string first;
    int count = 0;
    for (int y = FY; y < FY + edited->height; ++y)
      for (int x = FX; x < FX + edited->width; ++x) {
        const auto i = static_cast<std::size_t>(y * WW + x);
        if (want[i] != got[i] && count++ == 0)
          first = "(" + std::to_string(x) + "," + std::to_string(y) + ") want " + std::to_string(want[i]) +
                  " got " + std::to_string(got[i]);
      }
    return count == 0 ? "" : std::to_string(count) + " pixels differ, first " + first;
  }

  // The edited field's rows as the screen shows them against the window's
  // buffer: whatever changed was put on the screen.
  std::string compare_screen() const {
    Rect rect{};
    win_get_rect(window, &rect);
    const std::vector<std::uint8_t>& screen = winsys_test::screen_pixels();
    const std::uint8_t* pixels = win_get_buffer(window);
    for (int y = FY; y < FY + GLYPH_H; ++y)
      for (int x = 0; x < WW; ++x) {
        const std::uint8_t s =
            screen[static_cast<std::size_t>((rect.top + y) * winsys_test::SCREEN_W + rect.left + x)];
        const std::uint8_t b = pixels[y * WW + x];
        if (s != b)
          return "screen (" + std::to_string(rect.left + x) + "," + std::to_string(rect.top + y) +
                 ") shows " + std::to_string(s) + ", buffer holds " + std::to_string(b);
      }
    return "";
  }

  std::unique_ptr<Session> session;
  int window = -1;
  char buffer[41] = {};
};

TEST_P(EditRedraw, EveryKeyLeavesTheFieldAsAWholeRedraw) {
  const RedrawCase& c = GetParam();
  const int field = text_field_create(window, FX, FY, c.width, c.font, 0, c.color, BG);
  std::strncpy(buffer, "path", sizeof buffer - 1);
  edit_box_begin(field, buffer, 40, nullptr, 0);
  named_win_redraw(); // the whole window on the screen to start from
  ASSERT_EQ(compare_with_fresh(field, false), "");
  ASSERT_EQ(compare_screen(), "");

  std::vector<int> keys;
  auto type = [&](const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
      keys.push_back(*p);
  };
  auto repeat = [&](int key, int times) { keys.insert(keys.end(), static_cast<std::size_t>(times), key); };
  type("\\games");
  repeat(KEY_LEFT, 3);
  type("XY"); // inserted in the middle
  keys.push_back(KEY_BACKSPACE);
  keys.push_back(KEY_DELETE);
  keys.push_back(KEY_HOME);
  keys.push_back(KEY_DELETE); // the first character
  keys.push_back(KEY_END);
  type("\\sample collection"); // past the right edge
  repeat(KEY_LEFT, 30);        // back past the left edge, one at a time
  keys.push_back(KEY_RIGHT);
  type("ab");
  keys.push_back(KEY_DELETE);
  keys.push_back(KEY_END);
  repeat(KEY_BACKSPACE, 7);
  keys.push_back(KEY_ESCAPE);
  keys.push_back(KEY_END);
  type("0123456789012345678901234567890123456789"); // to max_len and beyond

  const int field_width = text_field_get(field)->width;
  bool scrolled = false;
  bool right_aligned = false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::vector<std::uint8_t> before = pixels_of(window);
    edit_box_key(keys[i]);
    scrolled = scrolled || edit_box_state().view_start > 0;
    right_aligned = right_aligned || text_field_get(field)->align == 1;
    ASSERT_EQ(compare_with_fresh(field, false), "") << "after key " << i << " (" << keys[i] << ")";
    // Outside the field only the cursor's column may have changed.
    const std::vector<std::uint8_t> after = pixels_of(window);
    for (int y = 0; y < REF_Y; ++y)
      for (int x = 0; x < WW; ++x) {
        const auto at = static_cast<std::size_t>(y * WW + x);
        const bool in_field = x >= FX && x < FX + field_width && y >= FY && y < FY + GLYPH_H + 1;
        if (!in_field && x != edit_box_state().cursor_x) {
          ASSERT_EQ(after[at], before[at]) << "(" << x << "," << y << ") after key " << i;
        }
      }
    ASSERT_EQ(compare_screen(), "") << "after key " << i;
    // Some time passes: the cursor blinks on or off where it stands.
    for (int pass = 0; pass < 1 + static_cast<int>(i * 37 % 700); pass += 50) {
      pass_time(50);
      edit_box_key(-1);
    }
    ASSERT_EQ(compare_with_fresh(field, true), "") << "cursor after key " << i;
    ASSERT_EQ(compare_screen(), "") << "cursor after key " << i;
  }
  EXPECT_TRUE(scrolled && right_aligned) << "the text went past the field's right edge";
  EXPECT_EQ(edit_box_state().length, 40);
  edit_box_end();
}

const RedrawCase redraw_cases[] = {
    {"BoxFont", 0, INK, 12 * ADVANCE},
    {"BoxFontShadow", 0, INK | static_cast<int>(TEXT_SHADOW), 12 * ADVANCE + 3},
    {"NarrowFontShadow", 1, INK | static_cast<int>(TEXT_SHADOW), 41},
    {"NarrowFontUnderline", 1, INK | static_cast<int>(TEXT_UNDERLINE), 38},
};

// A field given a new text without the edit box, in each alignment: only
// the changed columns are drawn, and the field ends as if drawn whole.
TEST_P(EditRedraw, AFieldTakesANewTextByDifference) {
  const RedrawCase& c = GetParam();
  struct Change {
    const char* before;
    const char* after;
  };
  constexpr Change changes[] = {
      {"abcdef", "abcdefg"},
      {"abcdefg", "abcdef"},
      {"abcdef", "abXdef"},
      {"abcdef", "abXYcdef"},
      {"abcdef", "abdef"},
      {"abcdef", "bcdef"},
      {"abcdef", "abcdef"},
      {"", "a"},
      {"a", ""},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyzA"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijkXmnopqrstuvwxyz"},
  };
  for (int align = 0; align < 3; ++align)
    for (const Change& change : changes) {
      const int field = text_field_create(window, FX, FY, c.width, c.font, align, c.color, BG);
      const int fresh = text_field_create(window, FX, REF_Y, c.width, c.font, align, c.color, BG);
      text_field_set(field, change.before);
      text_field_set(fresh, change.after);
      text_field_update_len(field, change.after, static_cast<int>(std::strlen(change.after)));
      const std::vector<std::uint8_t> got = pixels_of(window);
      const int height = text_field_get(field)->height;
      for (int y = 0; y < height; ++y)
        for (int x = FX; x < FX + text_field_get(field)->width; ++x)
          ASSERT_EQ(got[static_cast<std::size_t>((FY + y) * WW + x)],
                    got[static_cast<std::size_t>((REF_Y + y) * WW + x)])
              << "(" << x << "," << FY + y << ") align " << align << ": " << change.before << " -> "
              << change.after;
      text_field_remove(field);
      text_field_remove(fresh);
    }
}

// A slice of an aligned line against the whole line drawn over the same
// pixels: inside the slice the two agree, outside it nothing moved. Random
// texts, widths, places (partly outside the window), alignments and
// slices, including slices outside the line.
TEST_P(EditRedraw, ASliceOfALineIsTheWholeLineThere) {
  const RedrawCase& c = GetParam();
  font_select(c.font);
  std::uint32_t seed = 12345;
  auto next = [&](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  std::uint8_t* pixels = win_get_buffer(window);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (int n = next(40); n > 0; --n)
      text.push_back(static_cast<char>(' ' + next(95)));
    const int width = 1 + next(250);
    const int x = next(WW + 40) - 40;
    const int y = next(WH) - 5;
    const int align = next(4);
    const int color = c.color | (next(2) != 0 ? NAMED_TEXT_NO_FILL : 0);
    const int first = next(width + 20) - 10;
    const int last = first + next(width + 10) - 5;
    for (int i = 0; i < WW * WH; ++i)
      pixels[i] = static_cast<std::uint8_t>(1 + (i * 7) % 13);
    const std::vector<std::uint8_t> before = pixels_of(window);
    named_win_print_aligned(window, text.c_str(), static_cast<int>(text.size()), width, WH, x, y, color,
                            align);
    const std::vector<std::uint8_t> whole = pixels_of(window);
    std::copy(before.begin(), before.end(), pixels);
    named_win_print_aligned_columns(window, text.c_str(), static_cast<int>(text.size()), width, WH, x, y,
                                    color, align, first, last);
    const std::vector<std::uint8_t> slice = pixels_of(window);
    for (int py = 0; py < WH; ++py)
      for (int px = 0; px < WW; ++px) {
        const auto i = static_cast<std::size_t>(py * WW + px);
        const bool inside = px >= x + first && px <= x + last;
        ASSERT_EQ(slice[i], inside ? whole[i] : before[i])
            << "(" << px << "," << py << ") round " << round << " \"" << text << "\" width " << width
            << " at " << x << "," << y << " align " << align << " slice " << first << ".." << last;
      }
  }
  font_select(0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, EditRedraw, ::testing::ValuesIn(redraw_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Appending a character puts on the screen no more than the new glyph's
// columns and the cursor's column before it.
TEST(EditRedrawScreen, AppendingWritesOnlyTheNewGlyph) {
  Session session(0, "", true);
  const int window = open_window("edit", WX, WY, WW, WH, WIN_COLOR);
  widget_init();
  const int field = text_field_create(window, FX, FY, 200, 0, 0, INK, BG);
  char text[41] = "abcdefghij";
  edit_box_begin(field, text, 40, nullptr, 0);
  edit_box_key(-1); // the cursor is drawn after the ten glyphs
  winsys_test::WriteCounter writes;
  edit_box_key('k');
  Rect rect{};
  win_get_rect(window, &rect); // the window's left edge is kept on a multiple of 4
  const int glyph_left = rect.left + FX + 10 * ADVANCE;
  int inside = 0;
  for (int y = 0; y < winsys_test::SCREEN_H; ++y)
    for (int x = 0; x < winsys_test::SCREEN_W; ++x) {
      const int n = writes.at(x, y);
      const bool allowed = y >= rect.top + FY && y < rect.top + FY + GLYPH_H && x >= glyph_left - 1 &&
                           x < glyph_left + ADVANCE;
      if (!allowed)
        ASSERT_EQ(n, 0) << "(" << x << "," << y << ") written";
      else if (n > 0)
        ++inside;
    }
  EXPECT_GT(inside, 0) << "the new glyph reached the screen";
  EXPECT_EQ(writes.outside(), 0);
  edit_box_end();
  widget_exit();
}

} // namespace
