// Named buttons: pictures, labels, replacement and the callbacks the mouse
// drives through headless scripts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "winsys/button.h"
#include "winsys/named_button.h"
#include "winsys/named_window.h"
#include "winsys/support_named.h"
#include "winsys/support_winsys.h"

using named_test::NamedSession;

namespace {

// The panel sits at screen position (100, 100), so a screen position is a panel position plus
// PANEL_X and PANEL_Y.
constexpr int PANEL_X = 100;
constexpr int PANEL_Y = 100;
constexpr int PANEL_W = 200;
constexpr int PANEL_H = 100;
constexpr std::uint8_t PANEL_COLOR = 5;

// Each callback call is logged as (argument, event code). The tests below use 0 for press, 1 for
// release, 2 for enter and 3 for exit.
std::vector<std::pair<int, int>> events;
std::vector<std::pair<int, int>> right_events;

void record(int argument, int event) {
  events.emplace_back(argument, event);
}
void record_right(int argument, int event) {
  right_events.emplace_back(argument, event);
}

// Buttons are added to the current window, so the panel must be created and selected before any
// add; the logs are cleared for each test.
void make_panel() {
  events.clear();
  right_events.clear();
  ASSERT_GE(named_win_create("panel", PANEL_X, PANEL_Y, PANEL_W, PANEL_H, PANEL_COLOR, 0), 0);
  ASSERT_GE(named_win_select("panel"), 0);
  ASSERT_EQ(named_win_show(), 1);
  pointer_show();
}

// This reads the panel's buffer, whose row pitch is PANEL_W.
std::uint8_t at(int x, int y) {
  return named_win_get_buffer()[y * PANEL_W + x];
}

// The plate of a button that is not transparent, from its rule: the base
// colour with one-pixel edges of intensities 89 (top, left) and 44
// (bottom, right) when raised.
std::uint8_t plate(int x, int y, int w, int h) {
  // The bottom and right edges are tested first, so the corners (0, h - 1) and (w - 1, 0) take the
  // dark value. For a 20 x 12 plate, (0, 11) gets intensity 44 and (0, 0) gets 89.
  if (y == h - 1 || x == w - 1)
    return intensity_table[PANEL_COLOR][44];
  if (y == 0 || x == 0)
    return intensity_table[PANEL_COLOR][89];
  return PANEL_COLOR;
}

std::string click(int x, int y) {
  // click(50, 30) gives "click 150 130".
  return "click " + std::to_string(PANEL_X + x) + " " + std::to_string(PANEL_Y + y) + "\n";
}

TEST(NamedButton, AClickGivesEnterPressReleaseAndNoEventCode) {
  NamedSession session(click(50, 30));
  make_panel();
  // The button covers panel x 40..69 and y 20..39, so the point (50, 30) is inside it.
  ASSERT_EQ(named_button_add("ok", 40, 20, 30, 20, 0), 1);
  // The button was added as "ok" and is found as "OK": names match without regard to case.
  ASSERT_EQ(named_button_set_callback("OK", record, 77), 1);
  // run_script returns the queued event codes; this button has none, so the click reaches only the
  // callback.
  EXPECT_EQ(winsys_test::run_script(), std::vector<int>{}) << "nothing is queued";
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{77, 2}, {77, 0}, {77, 1}}));
}

TEST(NamedButton, PressMovingOffAndBack) {
  // Off the button but inside its window (leaving the window gives no exit
  // to a button whose event codes are -1).
  NamedSession session("move 150 130\npress\nmove 250 180\nmove 150 130\nrelease\nmove 250 180\n");
  make_panel();
  ASSERT_EQ(named_button_add("ok", 40, 20, 30, 20, 0), 1);
  ASSERT_EQ(named_button_set_callback("ok", record, 1), 1);
  EXPECT_EQ(winsys_test::run_script(), std::vector<int>{});
  // The log reads: enter, press, exit when moving off, enter on return, release, and exit at the
  // end.
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 2}, {1, 0}, {1, 3}, {1, 2}, {1, 1}, {1, 3}}));
}

TEST(NamedButton, RightButtonEventsGoToTheRightCallback) {
  NamedSession session("move 150 130\npress right\nrelease right\n");
  make_panel();
  ASSERT_EQ(named_button_add("ok", 40, 20, 30, 20, 0), 1);
  ASSERT_EQ(named_button_set_callback("ok", record, 1), 1);
  ASSERT_EQ(named_button_set_right_callback("ok", record_right, 9), 1);
  EXPECT_EQ(winsys_test::run_script(), std::vector<int>{});
  // The right callback gets press and release with its own argument 9; the left one only sees the
  // enter.
  EXPECT_EQ(right_events, (std::vector<std::pair<int, int>>{{9, 0}, {9, 1}}));
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST(NamedButton, TransparentPicturesScaledToTheButtonMakeItsMask) {
  NamedSession session(click(45, 25) + click(65, 25));
  make_panel();
  ASSERT_EQ(named_button_add("see", 40, 20, 30, 20, BUTTON_TRANSPARENT), 1);
  ASSERT_EQ(named_button_set_callback("see", record, 3), 1);
  // The left 7 of 15 columns are 44 and the rest 0; the 16th byte of each row is padding.
  std::vector<std::uint8_t> up(16 * 10, 0); // pitch 16, 15 wide
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 7; ++x)
      up[static_cast<std::size_t>(y * 16 + x)] = 44;
  // Scaling 15 x 10 up to the 30 x 20 button doubles each pixel, so 7 columns become 14.
  ASSERT_EQ(named_button_set_pictures("see", nullptr, up.data(), nullptr, 15, 10, 16), 1);
  const NamedButton& b = named_win_current()->buttons[0];
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(b.up_picture[y * 30 + x], x < 14 ? 44 : 0) << x << "," << y;
  // The second click lands on a 0 pixel, so the pointer leaving the mask gives exit (3) and no
  // press follows.
  EXPECT_EQ(winsys_test::run_script(), std::vector<int>{});
  // The click at x 5 of the button is on the picture, the one at 25 not.
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{3, 2}, {3, 0}, {3, 1}, {3, 3}}));
}

TEST(NamedButton, ATransparentButtonWithoutPicturesDoesNotReact) {
  NamedSession session(click(45, 25) + click(55, 35));
  make_panel();
  ASSERT_EQ(named_button_add("see", 40, 20, 30, 20, BUTTON_TRANSPARENT), 1);
  ASSERT_EQ(named_button_set_callback("see", record, 3), 1);
  // Without a picture no pixel belongs to the mask, so not even enter is logged.
  EXPECT_EQ(winsys_test::run_script(), std::vector<int>{});
  EXPECT_TRUE(events.empty());
}

TEST(NamedButton, ReplacingByNameRefillsTheOldArea) {
  NamedSession session;
  make_panel();
  ASSERT_EQ(named_button_add("b", 10, 10, 20, 12, 0), 1);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(at(10 + x, 10 + y), plate(x, y, 20, 12)) << x << "," << y;
  // "B" replaces "b" because names match without regard to case: the count stays 1 and the id
  // found by name belongs to the moved button.
  ASSERT_EQ(named_button_add("B", 50, 10, 16, 16, 0), 1);
  EXPECT_EQ(named_win_current()->button_count, 1);
  EXPECT_EQ(button_window(named_button_id("b")), named_win_current_id());
  // Only the new 16 x 16 plate may differ from the panel colour; the old 20 x 12 area must be
  // refilled.
  for (int y = 0; y < PANEL_H; ++y) {
    for (int x = 0; x < PANEL_W; ++x) {
      const bool on_new = x >= 50 && x < 66 && y >= 10 && y < 26;
      ASSERT_EQ(at(x, y), on_new ? plate(x - 50, y - 10, 16, 16) : PANEL_COLOR) << x << "," << y;
    }
  }
}

TEST(NamedButton, ALabelWiderThanTheButtonStartsAtItsLeftEdge) {
  NamedSession session;
  make_panel();
  named_win_set_text_flags(0);
  ASSERT_EQ(named_button_add("l", 0, 0, 10, 12, BUTTON_TRANSPARENT), 1);
  ASSERT_EQ(named_button_label("l", "mmmm"), 1);
  const NamedButton& b = named_win_current()->buttons[0];
  const auto ink = static_cast<std::uint8_t>(named_win_text_color());
  // This is a reference rendering of the label in the same ink, for comparison pixel by pixel.
  const named_test::TextPicture text = named_test::render_text("mmmm", ink);
  // Measured 25 x 6: centred it would start left of the button, so it
  // starts at 0; rows from (12 - 6) / 2 = 3 up, and 2 more when held.
  const auto expected = [&](int x, int y, int top) -> std::uint8_t {
    const int ty = y - top;
    if (ty < 0 || ty >= text.height)
      return 0;
    return text.pixels[static_cast<std::size_t>(ty * text.width + x)];
  };
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(b.up_picture[y * 10 + x], expected(x, y, 3)) << "up " << x << "," << y;
      ASSERT_EQ(b.down_picture[y * 10 + x], expected(x, y, 5)) << "down " << x << "," << y;
    }
  }
}

TEST(NamedButton, ALabelIsCentredAndShiftedWhenHeld) {
  NamedSession session;
  make_panel();
  named_win_set_text_flags(0);
  ASSERT_EQ(named_button_add("l", 0, 0, 30, 15, BUTTON_TRANSPARENT), 1);
  // The first offset pair moves the held picture and the second the raised one: up = (10 - 1, 4 +
  // 0) = (9, 4) and down = (10 + 3, 4 + 1) = (13, 5).
  ASSERT_EQ(named_button_label_at("l", "ab", 3, 1, -1, 0), 1);
  const NamedButton& b = named_win_current()->buttons[0];
  const auto ink = static_cast<std::uint8_t>(named_win_text_color());
  const named_test::TextPicture text = named_test::render_text("ab", ink);
  // Measured 9 x 6: at ((30 - 9) / 2, (15 - 6) / 2) = (10, 4) plus the offsets.
  const auto expected = [&](int x, int y, int left, int top) -> std::uint8_t {
    const int tx = x - left, ty = y - top;
    if (tx < 0 || ty < 0 || tx >= text.width || ty >= text.height)
      return 0;
    return text.pixels[static_cast<std::size_t>(ty * text.width + tx)];
  };
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 30; ++x) {
      ASSERT_EQ(b.up_picture[y * 30 + x], expected(x, y, 9, 4)) << "up " << x << "," << y;
      ASSERT_EQ(b.down_picture[y * 30 + x], expected(x, y, 13, 5)) << "down " << x << "," << y;
    }
  }
}

TEST(NamedButton, LookupsAndDeletes) {
  NamedSession session;
  // Before make_panel no window is current, so adding fails, and deleting with a null name finds
  // nothing and returns 0.
  EXPECT_EQ(named_button_add("x", 0, 0, 5, 5, 0), 0) << "no current window";
  EXPECT_EQ(named_button_delete(nullptr), 0);
  make_panel();
  const std::string long_name(45, 'q');
  // The 45-character name is cut to 31 characters and is found by the cut name.
  ASSERT_EQ(named_button_add(long_name.c_str(), 0, 0, 5, 5, 0), 1);
  ASSERT_EQ(named_button_add("two", 10, 0, 5, 5, 0), 1);
  ASSERT_EQ(named_button_add("three", 20, 0, 5, 5, 0), 1);
  EXPECT_EQ(std::string(named_win_current()->buttons[0].name), long_name.substr(0, 31));
  EXPECT_GE(named_button_id(long_name.substr(0, 31).c_str()), 0);
  EXPECT_EQ(named_button_id("none"), -1);
  EXPECT_EQ(named_button_set_callback("none", record, 0), 0);
  EXPECT_EQ(named_button_label("none", "x"), 0);
  EXPECT_EQ(named_button_set_pictures("none", nullptr, nullptr, nullptr, 1, 1, 1), 0);
  // The id of "three" survives deleting "two", even though the button list closes up to two
  // entries.
  const int three = named_button_id("three");
  EXPECT_EQ(named_button_delete("two"), 1);
  EXPECT_EQ(named_button_delete("two"), 0);
  EXPECT_EQ(named_button_id("three"), three) << "the gap is closed";
  EXPECT_EQ(named_win_current()->button_count, 2);
  // The deleted button's area at (10, 0) is refilled with the panel colour.
  EXPECT_EQ(at(10, 0), PANEL_COLOR);
  // A null name deletes every button on the window, after which the freed ids no longer have a
  // window.
  EXPECT_EQ(named_button_delete(nullptr), 1);
  EXPECT_EQ(named_win_current()->button_count, 0);
  EXPECT_EQ(named_button_id("three"), -1);
  EXPECT_EQ(button_window(three), -1);
  EXPECT_EQ(at(20, 0), PANEL_COLOR);
}

TEST(NamedButton, DeletingTheWindowFreesItsButtons) {
  NamedSession session;
  make_panel();
  ASSERT_EQ(named_button_add("a", 0, 0, 5, 5, 0), 1);
  std::vector<std::uint8_t> hover(25, 3);
  // All three pictures are given, so deleting the window has picture buffers to free.
  ASSERT_EQ(named_button_set_pictures("a", hover.data(), hover.data(), hover.data(), 5, 5, 5), 1);
  const int id = named_button_id("a");
  ASSERT_EQ(named_win_delete("panel"), 1);
  EXPECT_EQ(button_window(id), -1);
  // The leak check of the sanitizer build sees pictures that were not freed.
}

} // namespace
