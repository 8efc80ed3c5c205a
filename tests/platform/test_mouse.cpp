/*
 * Checks the pointer layer against the fake device, on a 640 x 480 8-bit screen. Cursor work is
 * done through the hooks installed in SetUp, which only count calls and record rectangles.
 * pointer_start installs the default cursor through its hook and places the hot spot at the screen
 * centre, hidden. Movement and buttons arrive either from pointer_inject or from pointer_poll,
 * which reads the next entry of fake.mouse_states. pointer_buttons then reports the down, held and
 * up event bits of the latest pass.
 */
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <vector>

using test_support::fake;

namespace {

// The hooks are plain functions that cannot capture anything, so they record into this global, and
// SetUp resets it.
struct CursorCalls {
  int installs = 0;
  int shows = 0;
  int releases = 0;
  std::vector<Rect> refreshed;
} cursor;

// The cursor code's part: the built-in 8 x 8 cursor with hot spot (1, 1).
int install_cursor() {
  ++cursor.installs;
  pointer_set_geometry(8, 8, 1, 1);
  return 0;
}
// Makes pointer_start fail, for StartFailsWhenTheCursorCannotBeInstalled.
int refuse_cursor() {
  return -1;
}
void show_cursor() {
  ++cursor.shows;
}
void release_cursor() {
  ++cursor.releases;
}
void refresh(const Rect& rect) {
  cursor.refreshed.push_back(rect);
}

class Mouse : public ::testing::Test {
protected:
  // The hooks go in before pointer_start, which calls the install hook. Sensitivity 1.0 leaves
  // movement unscaled.
  void SetUp() override {
    test_support::platform_reset();
    cursor = CursorCalls{};
    platform_set_hooks(PlatformHooks{.refresh_screen = refresh,
                                     .cursor_install_default = install_cursor,
                                     .cursor_show = show_cursor,
                                     .cursor_release = release_cursor});
    ASSERT_EQ(video_init(640, 480, 8), 0);
    ASSERT_EQ(pointer_start(), 0);
    pointer_set_sensitivity(1.0);
  }
  void TearDown() override { test_support::platform_reset(); }

  static void at(int x, int y) {
    int px = 0, py = 0;
    pointer_position(&px, &py);
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);
  }
};

// The centre is (640 / 2, 480 / 2) = (320, 240). The image starts at 320 - 1 = 319 and ends at 319
// + 8 - 1 = 326. pointer_stop calls the release hook once.
TEST_F(Mouse, StartsHiddenInTheMiddleWithTheBuiltInCursor) {
  EXPECT_EQ(cursor.installs, 1);
  EXPECT_EQ(pointer_is_hidden(), 1);
  EXPECT_EQ(pointer_exists(), 1);
  at(320, 240); // image at (319, 239), hot spot one pixel further
  Rect r{};
  pointer_rect(&r);
  EXPECT_EQ(r.left, 319);
  EXPECT_EQ(r.top, 239);
  EXPECT_EQ(r.right, 326);
  EXPECT_EQ(r.bottom, 246);
  pointer_stop();
  EXPECT_EQ(cursor.releases, 1);
  EXPECT_EQ(pointer_exists(), 0);
}

// A refused install leaves no pointer, and pointer_inside then reports 0 even for the whole
// screen.
TEST_F(Mouse, StartFailsWhenTheCursorCannotBeInstalled) {
  pointer_stop();
  platform_set_hooks(PlatformHooks{.cursor_install_default = refuse_cursor});
  EXPECT_EQ(pointer_start(), -1);
  EXPECT_EQ(pointer_exists(), 0);
  EXPECT_EQ(pointer_inside(0, 0, 639, 479), 0);
}

// While hidden, neither poll nor inject reads or moves anything, and mouse_reads stays 0. Once
// shown, the queued state moves the hot spot by (50, 50) from the centre and presses the left
// button.
TEST_F(Mouse, HiddenCursorIgnoresTheMouse) {
  fake.mouse_states.push_back(DeviceMouseState{50, 50, 1, false, 0, 0});
  pointer_poll();
  pointer_inject(10, 10, 1);
  EXPECT_EQ(fake.mouse_reads, 0);
  at(320, 240);
  EXPECT_EQ(pointer_buttons(), 0);
  pointer_set_hidden(0);
  pointer_poll();
  at(370, 290); // movement resumes from the old place
  EXPECT_EQ(pointer_buttons(), MOUSE_LEFT_DOWN);
}

// Event bits pass by pass: buttons held and the milliseconds since the
// previous pass.
struct Pass {
  unsigned buttons;
  std::uint32_t ms;
  int events;
};

// The clock advances before each inject, so the hold timer sees the gap. The movement is always
// zero, so only button bits change.
void run_passes(const std::vector<Pass>& passes) {
  int index = 0;
  for (const Pass& p : passes) {
    fake.now += p.ms;
    pointer_inject(0, 0, p.buttons);
    EXPECT_EQ(pointer_buttons(), p.events) << "pass " << index;
    ++index;
  }
}

TEST_F(Mouse, ShortClickGivesDownThenUp) {
  pointer_set_hidden(0);
  run_passes({{1, 5, MOUSE_LEFT_DOWN}, {0, 5, MOUSE_LEFT_UP}, {0, 5, 0}});
}

// The held button repeats its DOWN bit only after more than 250 ms. Times since the press: 100,
// then 250 (no repeat), then 251 (repeat, timer restarts), then another 251 (repeat), then 100 (no
// repeat).
TEST_F(Mouse, HeldButtonRepeatsItsPressAfterMoreThan250ms) {
  pointer_set_hidden(0);
  run_passes({{1, 10, MOUSE_LEFT_DOWN},
              {1, 100, MOUSE_LEFT_HELD},
              {1, 150, MOUSE_LEFT_HELD}, // exactly 250 ms: not yet
              {1, 1, MOUSE_LEFT_HELD | MOUSE_LEFT_DOWN},
              {1, 251, MOUSE_LEFT_HELD | MOUSE_LEFT_DOWN},
              {1, 100, MOUSE_LEFT_HELD},
              {0, 1, MOUSE_LEFT_UP},
              {0, 1, 0}});
}

// The last pass comes 300 ms after the left press was seen, yet it gives only LEFT_UP, because a
// released button does not repeat.
TEST_F(Mouse, BothButtonsHaveTheirOwnBits) {
  pointer_set_hidden(0);
  run_passes({{2, 10, MOUSE_RIGHT_DOWN},
              {3, 10, MOUSE_RIGHT_HELD | MOUSE_LEFT_DOWN},
              {1, 10, MOUSE_LEFT_HELD | MOUSE_RIGHT_UP},
              {0, 300, MOUSE_LEFT_UP}});
}

// A failed read counts as all buttons released, so the held left button reports UP.
TEST_F(Mouse, FailedReadReleasesHeldButtons) {
  pointer_set_hidden(0);
  fake.mouse_states.push_back(DeviceMouseState{0, 0, 1, false, 0, 0});
  pointer_poll();
  EXPECT_EQ(pointer_buttons(), MOUSE_LEFT_DOWN);
  fake.mouse_fails = true;
  pointer_poll();
  EXPECT_EQ(pointer_buttons(), MOUSE_LEFT_UP);
}

// The hot spot is clamped to 0..639 and 0..479, but the image is not. At (0, 0) its left edge is 0
// - 1 = -1; at x = 639 its right edge is 639 - 1 + 7 = 645.
TEST_F(Mouse, HotSpotIsKeptOnScreen) {
  pointer_set_hidden(0);
  pointer_inject(-5000, -5000, 0);
  at(0, 0);
  Rect r{};
  pointer_rect(&r);
  EXPECT_EQ(r.left, -1) << "the image may reach past the edge";
  EXPECT_EQ(r.top, -1);
  pointer_inject(5000, 5000, 0);
  at(639, 479);
  pointer_rect(&r);
  EXPECT_EQ(r.right, 645);
}

// One move repaints the old rectangle once and shows the cursor once, and the hot spot goes to
// (330, 236). A later pass with no movement calls neither hook again.
TEST_F(Mouse, MovingRepaintsTheOldPlaceAndShowsTheCursor) {
  pointer_set_hidden(0);
  pointer_inject(10, -4, 0);
  ASSERT_EQ(cursor.refreshed.size(), 1u);
  EXPECT_EQ(cursor.refreshed[0].left, 319);
  EXPECT_EQ(cursor.refreshed[0].top, 239);
  EXPECT_EQ(cursor.refreshed[0].right, 326);
  EXPECT_EQ(cursor.refreshed[0].bottom, 246);
  EXPECT_EQ(cursor.shows, 1);
  at(330, 236);
  pointer_inject(0, 0, 1);
  EXPECT_EQ(cursor.shows, 1) << "no movement, no redraw";
}

struct SensitivityCase {
  double sensitivity;
  int dx, dy;
  int moved_x, moved_y;
};

class Sensitivity : public Mouse, public ::testing::WithParamInterface<SensitivityCase> {};

// The delta is scaled and truncated toward zero. 7 x 0.5 = 3.5 gives 3, 1 x 0.5 gives 0, and 3 x
// 1.5 = 4.5 gives 4. The rejected factors 2.0, 0.0 and -1.0 leave SetUp's 1.0 in force.
TEST_P(Sensitivity, ScalesRelativeMovementTowardZero) {
  const SensitivityCase& c = GetParam();
  pointer_set_hidden(0);
  pointer_set_sensitivity(c.sensitivity);
  fake.mouse_states.push_back(DeviceMouseState{c.dx, c.dy, 0, false, 0, 0});
  pointer_poll();
  at(320 + c.moved_x, 240 + c.moved_y);
}

INSTANTIATE_TEST_SUITE_P(Factors, Sensitivity,
                         ::testing::Values(SensitivityCase{1.0, 7, -7, 7, -7},
                                           SensitivityCase{0.5, 7, -7, 3, -3},
                                           SensitivityCase{0.5, 1, -1, 0, 0},
                                           SensitivityCase{1.5, 3, -3, 4, -4},
                                           SensitivityCase{2.0, 7, 3, 7, 3},  // ignored
                                           SensitivityCase{0.0, 7, 3, 7, 3},  // ignored
                                           SensitivityCase{-1.0, 7, 3, 7, 3}) // ignored
);

// A scripted placement sets the hot spot directly, ignoring sensitivity, and is clamped: (700, -3)
// becomes (639, 0).
TEST_F(Mouse, ScriptedPlacementPutsTheHotSpotWithoutScaling) {
  pointer_set_hidden(0);
  pointer_set_sensitivity(0.5);
  fake.mouse_states.push_back(DeviceMouseState{0, 0, 0, true, 100, 50});
  pointer_poll();
  at(100, 50);
  fake.mouse_states.push_back(DeviceMouseState{0, 0, 1, true, 700, -3});
  pointer_poll();
  at(639, 0);
  EXPECT_EQ(pointer_buttons(), MOUSE_LEFT_DOWN);
}

TEST_F(Mouse, InsideTestsTheImageAndClickedInsideTheHotSpot) {
  // Image 319..326 x 239..246, hot spot (320, 240).
  EXPECT_EQ(pointer_inside(300, 200, 319, 239), 1);
  // pointer_inside tests overlap with the image rectangle, while pointer_clicked_inside tests only
  // the hot spot. The box ending at (319, 239) touches the image's corner but not the hot spot at
  // (320, 240).
  EXPECT_EQ(pointer_inside(327, 200, 400, 300), 0);
  EXPECT_EQ(pointer_inside(326, 246, 326, 246), 1);
  EXPECT_EQ(pointer_clicked_inside(300, 200, 319, 239), 0);
  EXPECT_EQ(pointer_clicked_inside(320, 240, 320, 240), 1);
  EXPECT_EQ(pointer_clicked_inside(321, 240, 400, 300), 0);
}

// The hot spot stays at (320, 240), and the image moves around it. Left = 320 - 5 = 315, top = 240
// - 3 = 237, right = 315 + 31 = 346, bottom = 237 + 31 = 268.
TEST_F(Mouse, NewShapeKeepsTheHotSpotInPlace) {
  pointer_set_geometry(32, 32, 5, 3);
  at(320, 240);
  Rect r{};
  pointer_rect(&r);
  EXPECT_EQ(r.left, 315);
  EXPECT_EQ(r.top, 237);
  EXPECT_EQ(r.right, 346);
  EXPECT_EQ(r.bottom, 268);
}

} // namespace
