// The edit box driven by scripted keys through the event loop: the text
// it leaves, its sideways scrolling, and its cursor blinking on the
// virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "winsys/controls_support.h"
#include "winsys/support_winsys.h"
#include "winsys/widgets.h"

namespace {

using namespace controls_test;
using winsys_test::Session;

constexpr std::uint8_t WIN_COLOR = 20, BG = 7, INK = 200;
constexpr int FX = 10, FY = 12;

// Runs the event loop until the script is used up, every code of every
// pass going to the edit box, as the installer's screen does.
void feed_edit_box(int extra = 5) {
  int after = 0;
  for (int pass = 0; pass < 100000 && after < extra; ++pass) {
    if (headless_script_done())
      ++after;
    edit_box_key(input_get());
  }
}

struct EditCase {
  const char* name;
  const char* initial;
  int max_len;
  const char* script;
  const char* text;
  int cursor;
};

class EditKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeys, LeaveTheTextAndCursor) {
  const EditCase& c = GetParam();
  Session session(0, c.script, true);
  const int window = open_window("edit", 50, 50, 300, 100, WIN_COLOR);
  widget_init();
  const int field = text_field_create(window, FX, FY, 200, 0, 0, INK, BG);
  std::vector<char> buffer(static_cast<std::size_t>(c.max_len) + 1, '\0');
  std::strncpy(buffer.data(), c.initial, static_cast<std::size_t>(c.max_len));
  edit_box_begin(field, buffer.data(), c.max_len, nullptr, 0);
  feed_edit_box();
  EXPECT_STREQ(buffer.data(), c.text);
  EXPECT_EQ(edit_box_state().cursor, c.cursor);
  EXPECT_EQ(edit_box_state().length, static_cast<int>(std::strlen(c.text)));
  edit_box_end();
  EXPECT_EQ(text_field_get(field), nullptr) << "the end frees the field";
  widget_exit();
}

const EditCase edit_cases[] = {
    {"Typing", "abc", 20, "type de", "abcde", 5},
    {"BackspaceAfterLeft", "abc", 20, "key Left\nkey Backspace", "ac", 1},
    {"BackspaceAtStartThenDelete", "abc", 20, "key Home\nkey Backspace\nkey Delete", "bc", 0},
    {"DeleteAtEnd", "abc", 20, "key End\nkey Delete", "abc", 3},
    {"InsertInTheMiddle", "ac", 20, "key Left\ntype b", "abc", 2},
    {"FullTextTakesNoMore", "abc", 4, "type def", "abcd", 4},
    {"RightStopsAtTheEnd", "ab", 20, "key Right\nkey Right", "ab", 2},
    {"LeftStopsAtTheStart", "ab", 20, "key Left\nkey Left\nkey Left", "ab", 0},
    {"EscapeRestoresTheStart", "abc", 20, "type xyz\nkey Escape", "abc", 0},
    {"EscapeOnEmptyStartEmpties", "", 20, "type xyz\nkey Escape", "", 0},
    {"EscapeRestoresTheLastReturn", "abc", 20, "type d\nkey Return\ntype e\nkey Escape", "abcd", 0},
    {"LongStartIsCut", "abcdefgh", 5, "key End", "abcde", 5},
};

INSTANTIATE_TEST_SUITE_P(Script, EditKeys, ::testing::ValuesIn(edit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class EditBox : public ::testing::Test {
protected:
  void start(const std::string& script, int width, const char* initial, int poll = 0) {
    session = std::make_unique<Session>(0, script, true);
    window = open_window("edit", 50, 50, 300, 100, WIN_COLOR);
    widget_init();
    field = text_field_create(window, FX, FY, width, 0, 0, INK, BG);
    std::strncpy(buffer, initial, sizeof buffer - 1);
    edit_box_begin(field, buffer, 40, nullptr, poll);
  }
  void TearDown() override {
    edit_box_end();
    widget_exit();
    session.reset();
  }
  // The field's pixels: background, `count` glyphs from text position
  // `left`, clipped to the field.
  std::vector<std::uint8_t> field_reference(int width, int left, int count) const {
    std::vector<std::uint8_t> frame = pixels_of(window);
    for (int y = FY; y < FY + GLYPH_H; ++y)
      for (int x = FX; x < FX + width; ++x)
        frame[static_cast<std::size_t>(y * 300 + x)] = BG;
    draw_boxes(frame, 300, FX, width, left, FY, count, INK);
    return frame;
  }
  std::unique_ptr<Session> session;
  int window = -1;
  int field = -1;
  char buffer[41] = {};
};

// A field five characters wide: typing the sixth scrolls the text left
// with the cursor at the right edge; moving left past the first shown
// character scrolls back one character at a time, left-aligned.
TEST_F(EditBox, ScrollsSidewaysToKeepTheCursorInView) {
  constexpr int W = 5 * ADVANCE; // 35 pixels
  start("", W, "");
  for (int i = 0; i < 8; ++i) {
    edit_box_key('a' + i);
    const EditBoxState s = edit_box_state();
    const int expected_start = i + 1 <= 5 ? 0 : i + 1 - 5;
    EXPECT_EQ(s.view_start, expected_start) << "after character " << i + 1;
    if (i + 1 > 5) {
      EXPECT_EQ(s.cursor_x, FX + W - 1) << "cursor at the right edge";
      // Five glyphs right-aligned: the last one's gap ends at the edge.
      const int text_w = 5 * ADVANCE;
      auto expected = field_reference(W, FX + W - text_w, 5);
      auto got = pixels_of(window);
      EXPECT_EQ(first_difference(expected, got, 300), "") << "after character " << i + 1;
    }
  }
  EXPECT_EQ(edit_box_state().view_start, 3);
  for (int step = 0; step < 5; ++step)
    edit_box_key(331); // Left: cursor 8 -> 3 stays inside the view
  EXPECT_EQ(edit_box_state().view_start, 3);
  for (int expected = 2; expected >= 0; --expected) {
    edit_box_key(331);
    EXPECT_EQ(edit_box_state().view_start, expected);
    EXPECT_EQ(edit_box_state().cursor, expected);
    // Left-aligned from the first shown character, cut at the edge.
    auto want = field_reference(W, FX, 8 - expected);
    EXPECT_EQ(first_difference(want, pixels_of(window), 300), "") << "view start " << expected;
  }
}

// With no keys the cursor flips every 500 ms of the virtual clock,
// drawn in the text colour when shown and in the background when not.
TEST_F(EditBox, CursorBlinksOnTheClock) {
  start("", 100, "ab");
  const int x = FX + 2 * ADVANCE - 1; // after two glyphs and their gap
  std::vector<std::uint32_t> flips;
  int visible = edit_box_state().cursor_visible;
  for (int pass = 0; pass < 2600; ++pass) {
    edit_box_key(input_get());
    const EditBoxState s = edit_box_state();
    EXPECT_EQ(s.cursor_x, x);
    const std::uint8_t* pixels = win_get_buffer(window);
    const std::uint8_t want = s.cursor_visible != 0 ? INK : BG;
    for (int y = FY; y < FY + GLYPH_H; ++y)
      ASSERT_EQ(pixels[y * 300 + x], want) << "pass " << pass << " row " << y;
    if (s.cursor_visible != visible) {
      flips.push_back(clock_ms());
      visible = s.cursor_visible;
    }
  }
  ASSERT_GE(flips.size(), 4u);
  for (std::size_t i = 1; i < flips.size(); ++i)
    EXPECT_EQ(flips[i] - flips[i - 1], EDIT_BLINK_MS);
}

TEST_F(EditBox, TypingIntoAFullTextRedrawsTheField) {
  start("", 300 - FX, "");
  for (int i = 0; i < 40; ++i)
    edit_box_key('a');
  ASSERT_EQ(edit_box_state().length, 40);
  // Scribble over the field; the refused key must redraw it.
  win_fill_rect(window, FX, FY, 50, GLYPH_H, 99);
  edit_box_key('b');
  EXPECT_EQ(std::string(buffer), std::string(40, 'a'));
  const std::uint8_t* pixels = win_get_buffer(window);
  EXPECT_EQ(pixels[(FY + 1) * 300 + FX + 1], BG);
  EXPECT_EQ(pixels[FY * 300 + FX], INK);
}

TEST_F(EditBox, PollingReadsTheKeysItself) {
  start("type xy\nkey Backspace\ntype z", 200, "a", 1);
  winsys_test::run_script();
  EXPECT_STREQ(buffer, "axz");
}

} // namespace
