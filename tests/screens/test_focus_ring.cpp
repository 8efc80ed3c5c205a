// The focus ring in a window of its own: order, wrapping, names, frames
// and the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "installer/focus_ring.h"
#include "platform/mouse.h"
#include "screens/support_screens.h"
#include "winsys/named_window.h"

namespace {

// WIN_X is a multiple of 4, so the window stays at (100, 80) and screen offsets can add WIN_X and
// WIN_Y directly; WIN_W is also the row pitch that outline_is uses for the window buffer.
constexpr int WIN_X = 100, WIN_Y = 80, WIN_W = 200, WIN_H = 120;

// Each handler logs the key plus its own thousand, so the log tells which control received a key:
// Beta's handler given 'a' (97) logs 2097. SetUp empties it before each test.
std::vector<int> keys_seen;
// The handlers return 1, 2 and 3, so the value that focus_mouse passes back shows which handler
// ran.
int handler_a(int key) {
  keys_seen.push_back(1000 + key);
  return 1;
}
int handler_b(int key) {
  keys_seen.push_back(2000 + key);
  return 2;
}
int handler_c(int key) {
  keys_seen.push_back(3000 + key);
  return 3;
}

// A control's name, its rectangle in window coordinates and the handler that receives keys while
// it holds the focus.
struct Control {
  const char* name;
  int x, y, w, h;
  FocusHandler handler;
};
// Added in this order, Alpha, Beta and Gamma get ring indices 0, 1 and 2; Alpha and Beta share a
// row and Gamma lies below both.
constexpr Control controls[] = {
    {"Alpha", 10, 10, 30, 20, handler_a},
    {"Beta", 50, 10, 30, 20, handler_b},
    {"Gamma", 10, 50, 70, 20, handler_c},
};

class FocusRing : public testing::Test {
protected:
  // The window is created and selected before focus_init so the ring draws into "Ring"; an ASSERT
  // failure here ends the test before any control is added.
  void SetUp() override {
    keys_seen.clear();
    pointer_show();
    ASSERT_GE(named_win_create("Ring", WIN_X, WIN_Y, WIN_W, WIN_H, 0, 0), 0);
    named_win_select("Ring");
    focus_set_highlight_color(31, 31, 11);
    focus_init();
  }
  // Emptying the ring after each test leaves no controls behind for the next fixture.
  void TearDown() override { focus_clear(); }
  void add_three() {
    for (const Control& c : controls)
      focus_add(c.name, c.x, c.y, c.w, c.h, c.handler);
  }
  // Whether the outline (x, y)-(x + w, y + h) is all `color` in the window.
  static bool outline_is(const Control& c, int color) {
    // Both loops run to x + w and y + h inclusive, so each side is w + 1 pixels: Alpha's outline
    // covers x 10 to 40 on rows 10 and 30.
    const std::uint8_t* px = named_win_get_buffer();
    for (int i = c.x; i <= c.x + c.w; ++i)
      if (px[c.y * WIN_W + i] != color || px[(c.y + c.h) * WIN_W + i] != color)
        return false;
    for (int j = c.y; j <= c.y + c.h; ++j)
      if (px[j * WIN_W + c.x] != color || px[j * WIN_W + c.x + c.w] != color)
        return false;
    return true;
  }
  // The hot spot to (x, y) on the screen with the left button in `buttons`.
  static void mouse_to(int x, int y, unsigned buttons) {
    // pointer_inject moves by a difference, so the current position is read first and the offset
    // to the target is injected.
    int mx = 0, my = 0;
    pointer_position(&mx, &my);
    pointer_inject(x - mx, y - my, buttons);
  }
  // Constructed with the fixture, before SetUp runs; it supplies the screen buffer read in
  // FramesFollowTheFocus.
  screens_test::Screens screens{{}};
};

TEST_F(FocusRing, StepsWrapBothWays) {
  add_three();
  struct Step {
    int (*op)();
    int current;
  };
  // Each step holds the index expected after the call. With three controls, next from 2 wraps to 0
  // and prev from 0 wraps to 2.
  const Step steps[] = {{focus_next, 1}, {focus_next, 2}, {focus_next, 0}, {focus_prev, 2},
                        {focus_prev, 1}, {focus_prev, 0}, {focus_prev, 2}};
  EXPECT_EQ(focus_current(), 0);
  for (const Step& s : steps)
    EXPECT_EQ(s.op(), s.current);
  struct Select {
    int index, current;
  };
  // Out-of-range indices do not wrap modulo the count: any negative index gives the last control
  // and any index past the end gives the first, so 40 gives 0, not 40 mod 3 = 1.
  for (const Select s : {Select{-1, 2}, Select{3, 0}, Select{1, 1}, Select{-7, 2}, Select{40, 0}})
    EXPECT_EQ(focus_select(s.index), s.current) << s.index;
}

TEST_F(FocusRing, FramesFollowTheFocus) {
  // The highlight packs 31, 31, 11 as 5-bit red, green and blue; the two indices must differ or
  // the outline checks could not tell the states apart.
  const int black = color_rgb_to_index(0);
  const int highlight = color_rgb_to_index((31 << 10) | (31 << 5) | 11);
  ASSERT_NE(black, highlight);
  EXPECT_EQ(focus_normal_index(), black);
  EXPECT_EQ(focus_highlight_index(), highlight);
  // Adding a control draws its outline at once, and the first control added becomes current, so
  // Alpha is drawn highlighted.
  add_three();
  EXPECT_TRUE(outline_is(controls[0], highlight));
  EXPECT_TRUE(outline_is(controls[1], black));
  EXPECT_TRUE(outline_is(controls[2], black));
  // "gamma" finds "Gamma" despite the case; the control that loses the focus is redrawn black.
  focus_select_name("gamma");
  EXPECT_TRUE(outline_is(controls[0], black));
  EXPECT_TRUE(outline_is(controls[2], highlight));
  // The window's pixels reached the screen.
  const auto& screen = screens_test::screen();
  const Control& g = controls[2];
  // Gamma's top-right outline pixel, at window (80, 50), is read on the screen at (180, 130),
  // which shows the window has been copied to the screen.
  EXPECT_EQ(screen[(WIN_Y + g.y) * screens_test::SCREEN_W + WIN_X + g.x + g.w], highlight);
}

TEST_F(FocusRing, NamesReplaceIgnoringCaseAndAreCut) {
  add_three();
  // A name already in the ring, compared ignoring case, reuses its slot (index 1), keeps the count
  // at 3 and takes the new spelling.
  EXPECT_EQ(focus_add("BETA", 1, 1, 5, 5, handler_a), 1);
  EXPECT_EQ(focus_count(), 3);
  EXPECT_EQ(focus_select_name("beta"), 1);
  EXPECT_STREQ(focus_current_name(), "BETA");
  EXPECT_EQ(focus_select_name("Delta"), -1);
  // Removal returns the number of controls left; a second removal finds no match and returns -1.
  EXPECT_EQ(focus_remove("alpha"), 2);
  EXPECT_EQ(focus_remove("alpha"), -1);
  // The freed slot is taken first.
  const std::string long_name(40, 'n');
  // Slot 0, freed by removing Alpha, is reused; the 40-character name is stored cut to 32
  // characters, and a null handler is accepted.
  EXPECT_EQ(focus_add(long_name.c_str(), 1, 1, 5, 5, nullptr), 0);
  EXPECT_EQ(focus_select(0), 0);
  EXPECT_EQ(std::string(focus_current_name()), std::string(32, 'n'));
  // After clearing, there is no current name and focus_mouse has no handler to call, so it returns
  // 0.
  EXPECT_EQ(focus_clear(), 1);
  EXPECT_EQ(focus_current_name(), nullptr);
  EXPECT_EQ(focus_mouse(5), 0);
}

TEST_F(FocusRing, TheThirtyThirdControlIsRefusedAndNotDrawn) {
  // Each add returns the slot it filled, in order; the 3 × 3 rectangles step one pixel at a time,
  // so neighbouring outlines overlap.
  for (int i = 0; i < FOCUS_SLOTS; ++i)
    ASSERT_EQ(focus_add(("c" + std::to_string(i)).c_str(), 2 + i, 2, 3, 3, nullptr), i);
  const std::uint8_t* px = named_win_get_buffer();
  // The refused control would lie inside the window at (100, 60), so an unchanged snapshot shows
  // that nothing was drawn for it.
  const std::vector<std::uint8_t> before(px, px + WIN_W * WIN_H);
  EXPECT_EQ(focus_add("extra", 100, 60, 20, 20, nullptr), -1);
  EXPECT_EQ(focus_count(), FOCUS_SLOTS);
  EXPECT_EQ(std::vector<std::uint8_t>(px, px + WIN_W * WIN_H), before);
}

TEST_F(FocusRing, ClicksMoveTheFocusAndEveryKeyGoesToTheCurrentControl) {
  add_three();
  struct Click {
    int x, y;      // window coordinates
    unsigned left; // left button down
    int key, current, result, seen;
  };
  // Gamma spans x 10 to 79 and y 50 to 69, so (79, 69) hits it, while (40, 30) is Alpha's x + w, y
  // + h and misses, even though the outline is drawn there. A miss or a move with no button leaves
  // the focus in place, and the key still goes to the current control.
  const Click clicks[] = {
      {55, 15, 1, 'a', 1, 2, 2000 + 'a'}, // inside Beta
      {5, 5, 1, 'b', 1, 2, 2000 + 'b'},   // outside every control
      {15, 55, 0, 'c', 1, 2, 2000 + 'c'}, // over Gamma but no press
      {79, 69, 1, 'd', 2, 3, 3000 + 'd'}, // Gamma's last pixel inside
      {40, 30, 1, 'e', 2, 3, 3000 + 'e'}, // Alpha's right and bottom edges are outside
  };
  for (const Click& c : clicks) {
    // Moving with no button pressed first means the button state changes only at the target point.
    mouse_to(WIN_X + c.x, WIN_Y + c.y, 0);
    mouse_to(WIN_X + c.x, WIN_Y + c.y, c.left);
    EXPECT_EQ(focus_mouse(c.key), c.result) << c.x << "," << c.y;
    EXPECT_EQ(focus_current(), c.current);
    // ASSERT stops the loop before back() could be called on an empty log.
    ASSERT_FALSE(keys_seen.empty());
    EXPECT_EQ(keys_seen.back(), c.seen);
  }
}

} // namespace
