// The window manager's own rules: the start's order and error codes, the
// stack's order, placing, drawing into buffers with every text flag, and
// what reaches the screen. Expected pixels are worked out here by plain
// loops from the windows' colours and places.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <vector>

#include "foundation/memory.h"
#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "os/console.h"
#include "os/mutex.h"
#include "platform/blit.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/startup_mutex.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"
#include "support_window_system.h"
#include "winsys/button.h"
#include "winsys/window_manager.h"

using test_support::fake;
using test_support::GLYPH_H;
using test_support::GLYPH_W;
using test_support::SCREEN_H;
using test_support::SCREEN_W;

namespace {

// A mode function that reports failure with -1; the start test expects win_start to turn this into
// WIN_ERR_VIDEO.
int fail_mode() {
  return -1;
}
// A mode function returning 8; the start test expects WIN_ERR_SILENT_STOP from it and no display
// left open afterwards.
int silent_mode() {
  return 8;
}

// A heap that refuses blocks of a screen's size or more.
void* small_heap(std::size_t size) {
  // The limit is computed in std::size_t so the product cannot overflow int. A screen-sized block,
  // such as the back buffer that WIN_INIT_BUFFER asks for, gets nullptr, while smaller blocks
  // still come from malloc.
  return size >= static_cast<std::size_t>(SCREEN_W) * SCREEN_H ? nullptr : std::malloc(size);
}

// The expected screen: the background, then each listed window painted
// bottom to top in one colour.
struct Painted {
  Rect rect;
  std::uint8_t color;
};
// Rects are inclusive at both ends: {20, 30, 219, 129} covers a 200 x 100 window placed at (20,
// 30). Later entries overwrite earlier ones, so the list must run bottom to top.
std::vector<std::uint8_t> painted(std::uint8_t background, const std::vector<Painted>& windows) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(SCREEN_W) * SCREEN_H, background);
  for (const Painted& w : windows)
    for (int y = w.rect.top; y <= w.rect.bottom; ++y)
      for (int x = w.rect.left; x <= w.rect.right; ++x)
        frame[static_cast<std::size_t>(y) * SCREEN_W + x] = w.color;
  return frame;
}

// Only the common length is compared, so a size mismatch on its own adds nothing to the count.
int count_differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    n += a[i] != b[i] ? 1 : 0;
  return n;
}

// A fixture built on test_support::WindowSystem, whose tests call win_* directly; unlike Start,
// these tests never call win_start themselves.
class WindowManager : public test_support::WindowSystem {
protected:
  // The stack's ids bottom to top, as win_at_point sees them at a point
  // every window covers (the windows are moved away to the bottom-right
  // corner one by one).
  static std::vector<int> order_at(int x, int y, const std::vector<int>& ids) {
    // Hide from the top down and note who was on top each time.
    std::vector<int> top_down;
    // ids only sets how many windows are peeled off; their values are never read. The loop needs
    // one pass per window covering (x, y).
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // Moving to (SCREEN_W, SCREEN_H) clamps the window into the bottom-right corner; a 50 x 50
      // window lands at (SCREEN_W - 50, SCREEN_H - 50). It no longer covers (5, 5), so the next
      // call sees the one below it.
      const int top = win_at_point(x, y);
      top_down.push_back(top);
      // win_at_point sees hidden windows too: move the top one away.
      win_move(top, SCREEN_W, SCREEN_H);
    }
    // The windows were collected top first; reversing gives the bottom-to-top order the tests
    // compare against.
    std::reverse(top_down.begin(), top_down.end());
    return top_down;
  }
};

// A fixture that leaves win_start to each test, so the start's own error paths can be checked.
class Start : public ::testing::Test {
protected:
  void SetUp() override {
    // Clears the fake platform and font managers so no display, font or hook survives from an
    // earlier test.
    test_support::platform_reset();
    font_reset_managers();
  }
  void TearDown() override {
    // The stop comes first so that a test which started the system still releases it before the
    // platform state is wiped.
    win_stop();
    guard_set_heap(nullptr, nullptr, nullptr);
    test_support::platform_reset();
    font_reset_managers();
  }
  // A thin wrapper so each test reads as a sequence of start attempts.
  int start(WinModeFn mode, unsigned flags) { return win_start(mode, flags); }
  // win_start needs a font file to load and otherwise fails with WIN_ERR_FONTS. This writes
  // font0.fon with height 5, spacing 1 and 40 glyphs.
  void put_font() {
    files.put("font0.fon", test_support::encode_fon({.height = 5, .spacing = 1, .count = 40, .glyphs = {}}));
  }
  test_support::FontFiles files;
};

} // namespace

// The expected codes show the order of checks: the title before video, then the mode result, the
// buffer allocation and the input claim. Each failure must undo its earlier steps for the final
// start to succeed.
TEST_F(Start, ErrorCodesInOrderAndAFailedStartLeavesNothingBehind) {
  put_font();
  // No title has been set yet, so this attempt fails before any mode function runs.
  EXPECT_EQ(start(test_support::mode_640, 0), WIN_ERR_NO_TITLE);
  win_set_title("Start test");

  // From here on, each attempt reaches one step further before failing.
  EXPECT_EQ(start(fail_mode, 0), WIN_ERR_VIDEO);
  EXPECT_EQ(start(silent_mode, 0), WIN_ERR_SILENT_STOP);
  // The silent stop must have closed the display it opened.
  EXPECT_EQ(fake.display_width, 0) << "no display stays open";

  // Only the back-buffer allocation should fail, because of the size limit in small_heap.
  guard_set_heap(small_heap, nullptr, nullptr);
  EXPECT_EQ(start(test_support::mode_640, WIN_INIT_BUFFER), WIN_ERR_MEMORY);
  guard_set_heap(nullptr, nullptr, nullptr);

  // Input is claimed here so that win_start finds it taken.
  ASSERT_EQ(input_start(0), 0); // input already running: the start cannot take it
  EXPECT_EQ(start(test_support::mode_640, 0), WIN_ERR_INPUT);
  input_stop();

  // Every failure above undid its steps: the same start now succeeds.
  ASSERT_EQ(start(test_support::mode_640, WIN_INIT_BUFFER), 0);
  EXPECT_EQ(fake.display_width, SCREEN_W);
  // A second start while the system is running is refused; the title checks below show the first
  // start's state stays intact.
  EXPECT_EQ(start(test_support::mode_640, 0), WIN_ERR_ALREADY_STARTED);
  EXPECT_STREQ(hook_window_title(), "Start test");
  EXPECT_EQ(fake.title, "Start test");
}

// Before win_start there is no window table. Getters return their failure values (-1, nullptr, or
// 0 for win_at_point), and void calls must simply return.
TEST_F(Start, CallsBeforeTheStartAreIgnored) {
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), -1);
  EXPECT_EQ(win_find(0), nullptr);
  EXPECT_EQ(win_get_width(0), -1);
  EXPECT_EQ(win_at_point(5, 5), 0);
  EXPECT_EQ(win_process_input(), -1);
  EXPECT_EQ(button_create_image(0, 0, 0, 4, 4, 1, 2, 3, 4, nullptr, nullptr, nullptr, 0), -1);
  const int ids[] = {1};
  EXPECT_EQ(button_group_create(1, ids, 1, nullptr), -1);
  EXPECT_EQ(button_last_window(), -1);
  win_refresh_screen(Rect{0, 0, 639, 479});
  win_delete(1);
  win_print_text(1, "#", 0, 0, 0, 1);
  // win_start installs the hooks, so the hook's call fails at this point.
  EXPECT_EQ(hook_process_input(), -1) << "no hook before the start";
}

// The program's start-up mutex is handed to the window system, which must close it during a
// successful start.
TEST_F(Start, TheStartClosesTheProgramsStartUpMutex) {
  put_font();
  os::Mutex startup;
  ASSERT_EQ(os::mutex_create("Start-up test", startup), 0);
  app_set_startup_mutex(&startup);
  win_set_title("Start test");
  ASSERT_EQ(start(test_support::mode_640, 0), 0);
  // A closed mutex has its handle reset to os::NO_HANDLE.
  EXPECT_EQ(startup.handle, os::NO_HANDLE);
  os::Mutex again;
  // Creating the same name again proves the object was released and not merely forgotten.
  ASSERT_EQ(os::mutex_create("Start-up test", again), 0);
  EXPECT_FALSE(again.already_exists) << "the name is free again";
  os::mutex_close(again);
}

// No put_font call here, so the start has no font to load.
TEST_F(Start, WithoutFontsTheStartFailsWithThree) {
  win_set_title("Start test");
  EXPECT_EQ(start(test_support::mode_640, 0), WIN_ERR_FONTS);
  // display_width staying 0 shows the font check runs before the display is opened.
  EXPECT_EQ(fake.display_width, 0) << "fonts come before the display";
}

// The window title serves as the name of a single-instance mutex; another holder of that name
// makes the start fail.
TEST_F(Start, ASecondProgramHoldingTheTitleGetsNine) {
  put_font();
  os::Mutex other;
  ASSERT_EQ(os::mutex_create("Shared title", other), 0);
  win_set_title("Shared title");
  EXPECT_EQ(start(test_support::mode_640, 0), WIN_ERR_SECOND_INSTANCE);
  os::mutex_close(other);
}

// Stopping must undo the start completely: hooks, display, windows and the title mutex.
TEST_F(Start, StopClearsTheHooksAndEveryCallIsIgnoredAfterwards) {
  put_font();
  win_set_title("Start test");
  ASSERT_EQ(start(test_support::mode_640, 0), 0);
  const int id = win_create(10, 10, 20, 20, 5, 0);
  ASSERT_GT(id, 0);
  win_stop();
  // display_closes staying at 1 below shows the repeated stop closed nothing.
  win_stop(); // a second stop does nothing
  EXPECT_STREQ(hook_window_title(), "") << "hooks removed";
  EXPECT_EQ(fake.display_closes, 1);
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), -1);
  EXPECT_EQ(win_find(id), nullptr);
  EXPECT_EQ(win_get_buffer(id), nullptr);
  EXPECT_EQ(win_get_width(id), -1);
  Rect r{};
  EXPECT_EQ(win_get_rect(id, &r), -1);
  win_fill_rect(id, 0, 0, 5, 5, 1);
  win_show(id);
  win_refresh_screen(Rect{0, 0, 639, 479});
  // The title mutex went with the stop: a new start needs the title again.
  EXPECT_EQ(start(test_support::mode_640, 0), WIN_ERR_NO_TITLE);
}

// Window 0 holds one slot, so the loop fills every remaining slot with ids 1 upward, each created
// at its own offset and colour.
TEST_F(WindowManager, FiftyWindowsAtMostAndNoneLargerThanTheScreen) {
  std::vector<int> ids;
  for (int i = 1; i < WIN_MAX_WINDOWS; ++i) {
    const int id = win_create(i, i, 10, 10, i, 0);
    ASSERT_EQ(id, i);
    ids.push_back(id);
  }
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), -1) << "the 51st window counting window 0";
  // ids[10] is id 11. The freed id is the one handed out next.
  win_delete(ids[10]);
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), 11);
  // This also deletes the window just created as 11, which shares that id.
  for (int id : ids)
    win_delete(id);
  // A width or height above the screen, or one that is zero or negative, is refused.
  EXPECT_EQ(win_create(0, 0, SCREEN_W + 1, 10, 1, 0), -1);
  EXPECT_EQ(win_create(0, 0, 10, SCREEN_H + 1, 1, 0), -1);
  EXPECT_EQ(win_create(0, 0, 0, 10, 1, 0), -1);
  EXPECT_EQ(win_create(0, 0, -4, -4, 1, 0), -1);
  // Every slot is free again, so a screen-sized window gets the lowest id, 1.
  EXPECT_EQ(win_create(0, 0, SCREEN_W, SCREEN_H, 1, 0), 1);
}

// After deleting 2, the next create returns 2 rather than 4, so the lowest free id is reused.
TEST_F(WindowManager, IdsAreReused) {
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), 1);
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), 2);
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), 3);
  win_delete(2);
  EXPECT_EQ(win_find(2), nullptr);
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), 2);
}

// WIN_ON_TOP windows form a run at the top of the stack. A plain window created later, here
// lowered, is inserted just below that run rather than above top2.
TEST_F(WindowManager, NewWindowsGoBelowTheOnTopRunUnlessOnTopThemselves) {
  const int plain = win_create(0, 0, 50, 50, 1, 0);
  const int top1 = win_create(0, 0, 50, 50, 2, WIN_ON_TOP);
  const int top2 = win_create(0, 0, 50, 50, 3, WIN_ON_TOP);
  const int lowered = win_create(0, 0, 50, 50, 4, 0);
  const int top3 = win_create(0, 0, 50, 50, 5, WIN_ON_TOP);
  EXPECT_EQ(order_at(5, 5, {plain, top1, top2, lowered, top3}),
            (std::vector<int>{plain, lowered, top1, top2, top3}));
}

// Showing a moves it up only as far as just below the on-top run. Showing c, which has
// WIN_NO_RAISE, leaves it where it is, so b stays at the bottom.
TEST_F(WindowManager, ShowRaisesOnlyUpToTheOnTopRunAndNotWithNoRaise) {
  const int a = win_create(0, 0, 50, 50, 1, 0);
  const int b = win_create(0, 0, 50, 50, 2, 0);
  const int c = win_create(0, 0, 50, 50, 3, WIN_NO_RAISE);
  const int top = win_create(0, 0, 50, 50, 4, WIN_ON_TOP);
  win_show(a);
  win_show(c);
  EXPECT_EQ(order_at(5, 5, {a, b, c, top}), (std::vector<int>{b, c, a, top}));
}

// Showing an on-top window raises it above the other on-top windows too.
TEST_F(WindowManager, OnTopWindowShownGoesToTheVeryTop) {
  const int top = win_create(0, 0, 50, 50, 4, WIN_ON_TOP);
  const int other_top = win_create(0, 0, 50, 50, 5, WIN_ON_TOP);
  win_show(top);
  EXPECT_EQ(order_at(5, 5, {top, other_top}), (std::vector<int>{other_top, top}));
}

// One placement case: the window's flags and width, the requested position, and where its left/top
// edges must end up.
struct MoveCase {
  unsigned flags;
  int width;
  int x, y;
  int want_x, want_y;
};

// Gives each parameterised case a readable name in gtest's output.
void PrintTo(const MoveCase& c, std::ostream* out) {
  *out << "flags" << c.flags << "_width" << c.width << "_to" << c.x << "," << c.y;
}

class Moves : public WindowManager, public ::testing::WithParamInterface<MoveCase> {};

// The height is fixed at 40, so the expected bottom is want_y + 39 in the inclusive rect.
TEST_P(Moves, ClampToTheScreenAndAlign) {
  const MoveCase c = GetParam();
  const int id = win_create(100, 100, c.width, 40, 3, c.flags);
  win_move(id, c.x, c.y);
  Rect r{};
  ASSERT_EQ(win_get_rect(id, &r), 0);
  EXPECT_EQ(r.left, c.want_x);
  EXPECT_EQ(r.top, c.want_y);
  EXPECT_EQ(r.right, c.want_x + c.width - 1);
  EXPECT_EQ(r.bottom, c.want_y + 39);
}

// Positions clamp so the window stays whole on screen: a 30 x 40 window asked for (700, 470) lands
// at (SCREEN_W - 30, SCREEN_H - 40). WIN_ALIGN_X4 then snaps x to a multiple of 4: 5 goes to 4, 6
// to 8 and -3 to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Moves,
    ::testing::Values(MoveCase{0, 30, -5, -5, 0, 0}, MoveCase{0, 30, 700, 470, SCREEN_W - 30, SCREEN_H - 40},
                      MoveCase{0, 30, 611, 10, 610, 10}, MoveCase{WIN_ALIGN_X4, 30, 5, 0, 4, 0},
                      MoveCase{WIN_ALIGN_X4, 30, 6, 0, 8, 0}, MoveCase{WIN_ALIGN_X4, 30, 8, 0, 8, 0},
                      MoveCase{WIN_ALIGN_X4, 30, -3, 0, 0, 0},
                      // flush with the right edge (610), then down to a multiple of 4
                      MoveCase{WIN_ALIGN_X4, 30, 639, 0, 608, 0}));

// After each step, the whole screen is compared against a frame built by painted() from the
// windows still visible.
TEST_F(WindowManager, CompositionPaintsTheStackAndHideMoveDeleteRecompose) {
  win_set_background_color(7);
  const int a = win_create(20, 30, 200, 100, 11, 0);
  const int b = win_create(120, 80, 150, 120, 12, 0);
  const int c = win_create(0, 0, 60, 60, 13, WIN_HIDDEN);
  // The windows are redrawn so the screen holds a and b; c is hidden and must not appear.
  win_redraw(a);
  win_redraw(b);
  EXPECT_EQ(count_differences(screen(), painted(7, {{{20, 30, 219, 129}, 11}, {{120, 80, 269, 199}, 12}})),
            0);

  // Moving a hidden window changes its place but leaves the screen as it was.
  win_move(c, 300, 300); // hidden: nothing drawn
  EXPECT_EQ(count_differences(screen(), painted(7, {{{20, 30, 219, 129}, 11}, {{120, 80, 269, 199}, 12}})),
            0);
  // Showing c paints it at the place it was moved to while hidden.
  win_show(c);
  EXPECT_EQ(count_differences(screen(), painted(7, {{{20, 30, 219, 129}, 11},
                                                    {{120, 80, 269, 199}, 12},
                                                    {{300, 300, 359, 359}, 13}})),
            0);

  // The expected list now names b before a, because a was raised over b.
  win_show(a); // raised over b
  win_hide(c);
  EXPECT_EQ(count_differences(screen(), painted(7, {{{120, 80, 269, 199}, 12}, {{20, 30, 219, 129}, 11}})),
            0);

  // The move must repaint the uncovered part of b and the old area with the background.
  win_move(a, 150, 100);
  EXPECT_EQ(count_differences(screen(), painted(7, {{{120, 80, 269, 199}, 12}, {{150, 100, 349, 199}, 11}})),
            0);

  win_delete(b);
  EXPECT_EQ(count_differences(screen(), painted(7, {{{150, 100, 349, 199}, 11}})), 0);

  // Changing the background colour repaints every uncovered pixel at once.
  win_set_background_color(9);
  EXPECT_EQ(count_differences(screen(), painted(9, {{{150, 100, 349, 199}, 11}})), 0);
}

// Hit-testing goes by the stack alone, whether a window is shown or not. A point with no window
// returns 0 rather than window 0's id.
TEST_F(WindowManager, WindowAtPointCountsHiddenWindowsButNotWindowZero) {
  const int a = win_create(10, 10, 50, 50, 1, 0);
  const int b = win_create(30, 30, 50, 50, 2, WIN_HIDDEN);
  EXPECT_EQ(win_at_point(35, 35), b);
  EXPECT_EQ(win_at_point(15, 15), a);
  // Nothing covers (300, 300), so the answer is 0.
  EXPECT_EQ(win_at_point(300, 300), 0);
}

// Plain indices pass through unchanged. System colours and COLOR_PATTERN map to color_table
// entries indexed by three 5-bit fields packed with shifts of 10 and 5; bits above 0xFFFF, as in
// 0x10000, are carried into the result.
TEST_F(WindowManager, ColoursResolveThroughTheColourTable) {
  EXPECT_EQ(win_resolve_color(17), 17);
  EXPECT_EQ(win_resolve_color(COLOR_SYS_2), color_table[(15 << 10) | (15 << 5) | 15]);
  EXPECT_EQ(win_resolve_color(COLOR_SYS_6 | 0x10000), color_table[31 << 10] | 0x10000);
  EXPECT_EQ(win_resolve_color(COLOR_PATTERN), color_table[(10 << 10) | (10 << 5) | 10]);
  // A window created with a system colour keeps the resolved value, and its buffer is filled with
  // it; index 63 is the last pixel of 8 x 8.
  const int id = win_create(0, 0, 8, 8, COLOR_SYS_3, 0);
  EXPECT_EQ(win_find(id)->color, color_table[(8 << 10) | (8 << 5) | 8]);
  EXPECT_EQ(win_get_buffer(id)[63], color_table[(8 << 10) | (8 << 5) | 8]);
}

TEST_F(WindowManager, FillsKeepToTheWindowAndTileThePattern) {
  const int id = win_create(0, 0, 20, 10, 1, 0);
  std::uint8_t* buffer = win_get_buffer(id);
  // The fill covers x -5..4 and y 8..17; clipped to the 20 x 10 window, that leaves x 0..4 and y
  // 8..9.
  win_fill_rect(id, -5, 8, 10, 10, 4); // reaches past the left and bottom edges
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(buffer[y * 20 + x], x < 5 && y >= 8 ? 4 : 1) << x << "," << y;
  // 300 does not fit in a pixel, so the fill is skipped instead of being truncated.
  win_fill_rect(id, 0, 0, 20, 10, 300); // not a colour: nothing
  EXPECT_EQ(buffer[0], 1);

  const std::uint8_t pattern[6] = {21, 22, 23, 24, 25, 26}; // 3 x 2
  ASSERT_EQ(win_set_background_pattern(pattern, 3, 2), 0);
  Window* w = win_find(id);
  // The test expects each window's pattern offsets to be even.
  EXPECT_EQ(w->pattern_x % 2, 0);
  EXPECT_EQ(w->pattern_y % 2, 0);
  // The fill covers x 2..6 and y 1..4. Each pixel takes the tile cell ((y + pattern_y) % 2, (x +
  // pattern_x) % 3); with zero offsets, (2, 1) gets pattern[1 * 3 + 2], which is 26.
  win_fill_rect(id, 2, 1, 5, 4, COLOR_PATTERN);
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 7; ++x)
      EXPECT_EQ(buffer[y * 20 + x], pattern[((y + w->pattern_y) % 2) * 3 + (x + w->pattern_x) % 3]);
}

// A fixture with a 40 x 16 window whose buffer is zeroed after creation. Any PAPER pixel must
// therefore come from a text fill, and any 0 is untouched.
class Printing : public WindowManager {
protected:
  static constexpr int W = 40;
  static constexpr int H = 16;
  static constexpr int INK = 9;
  static constexpr int PAPER = 3;
  void SetUp() override {
    WindowManager::SetUp();
    id = win_create(0, 0, W, H, PAPER, 0);
    buffer = win_get_buffer(id);
    std::fill(buffer, buffer + W * H, 0);
  }
  // '#' glyphs are solid 3 x 5 blocks one pixel apart.
  static bool inked(int dx, int dy, int glyphs) {
    // Each glyph cell is GLYPH_W + 1 wide, and its last column is blank spacing. With 3-wide
    // glyphs, dx 0..2 is ink and dx 3 is gap.
    return dy >= 0 && dy < GLYPH_H && dx >= 0 && dx < glyphs * (GLYPH_W + 1) && dx % (GLYPH_W + 1) < GLYPH_W;
  }
  int id = 0;
  std::uint8_t* buffer = nullptr;
};

// Two 3-wide glyphs, each followed by one spacing column, measure 8. The filled area is then x
// 3..10 and y 2..6.
TEST_F(Printing, MeasuredTextIsFilledAndDrawn) {
  ASSERT_EQ(font_text_width("##"), 8);
  win_print_text(id, "##", 0, 3, 2, INK);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool in_area = x >= 3 && x < 11 && y >= 2 && y < 2 + GLYPH_H;
      // Ink wins, then paper inside the measured area, and 0 everywhere else.
      const int want = inked(x - 3, y - 2, 2) ? INK : in_area ? PAPER : 0;
      ASSERT_EQ(buffer[y * W + x], want) << x << "," << y;
    }
}

TEST_F(Printing, NoFillKeepsWhatWasThere) {
  // TEXT_NO_FILL draws only the glyph pixels and skips the background area.
  win_print_text(id, "#", 0, 0, 0, INK | TEXT_NO_FILL);
  EXPECT_EQ(buffer[0], INK);
  EXPECT_EQ(buffer[3], 0) << "the spacing column keeps its pixel";
}

TEST_F(Printing, TooWideDrawsNothingUnlessCutToFit) {
  // Five glyphs measure 20, and 25 + 20 passes the 40 columns, so without TEXT_CUT_TO_FIT the
  // whole string is dropped.
  win_print_text(id, "#####", 0, 25, 0, INK); // 20 wide from 25 passes 40
  EXPECT_TRUE(std::all_of(buffer, buffer + W * H, [](std::uint8_t p) { return p == 0; }));
  win_print_text(id, "#####", 0, 25, 0, INK | TEXT_CUT_TO_FIT);
  // Cut to the 15 pixels left: three glyphs with their spacing; the font
  // decides whether a glyph without room for its spacing is drawn.
  for (int x = 0; x < 37; ++x)
    EXPECT_EQ(buffer[x], x < 25 ? 0 : inked(x - 25, 0, 5) ? INK : PAPER) << x;
  // Columns 37..39 would hold a fourth glyph with no room for its spacing; either ink or paper is
  // accepted there.
  for (int x = 37; x < W; ++x)
    EXPECT_TRUE(buffer[x] == INK || buffer[x] == PAPER) << x;
  // buffer[W] is column 0 of row 1, where a wrapped glyph would appear.
  EXPECT_EQ(buffer[W], 0) << "nothing wraps into the next row";
}

TEST_F(Printing, TextPastTheBottomDrawsNothing) {
  // Starting at row 12, a 5-high glyph would need row 16, one past the window; starting at x -1 is
  // also out. Both calls draw nothing at all.
  win_print_text(id, "#", 0, 0, H - GLYPH_H + 1, INK);
  win_print_text(id, "#", 0, -1, 0, INK);
  EXPECT_TRUE(std::all_of(buffer, buffer + W * H, [](std::uint8_t p) { return p == 0; }));
  win_print_text(id, "#", 0, 0, H - GLYPH_H, INK);
  // At row 11 the glyph just fits, and its last row 15 is inked at column 0.
  EXPECT_EQ(buffer[(H - 1) * W], INK);
}

TEST_F(Printing, RedrawPutsTheTextOnTheScreenAtOnce) {
  // The move recomposes the screen from the zeroed buffer, so the window shows as 0.
  win_move(id, 100, 50); // on screen, all 0
  // The buffer now holds 44, but it is not redrawn, so the screen keeps its 0s.
  std::fill(buffer, buffer + W * H, 44);
  win_print_text(id, "#", 0, 2, 2, INK);
  EXPECT_EQ(screen_at(102, 52), 0) << "drawing alone stays in the buffer";
  win_print_text(id, "#", 0, 2, 2, INK | TEXT_REDRAW);
  EXPECT_EQ(screen_at(102, 52), INK);
  // Buffer column 5 is the spacing after the glyph drawn at x 2, and it lies inside the filled
  // area.
  EXPECT_EQ(screen_at(105, 52), PAPER) << "the spacing column of the filled area";
  // Neighbours just left of and above the text area still show 0, so the refresh covered the
  // text's area alone.
  EXPECT_EQ(screen_at(101, 52), 0) << "only the text's area was refreshed";
  EXPECT_EQ(screen_at(102, 51), 0);
}

TEST_F(Printing, FixedWidthMeasuresWithTheFixedWidth) {
  win_print_text(id, "# #", 0, 0, 0, INK | TEXT_FIXED_WIDTH);
  // The fixed-width measure of the same string is computed here so the area's right edge can be
  // checked.
  const int fixed = font_fixed_width("# #");
  // Row 5 is the first row below the 5-high text line and must stay untouched.
  for (int x = 0; x < W; ++x)
    EXPECT_EQ(buffer[5 * W + x], 0);
  EXPECT_NE(buffer[fixed - 1], 0) << "the area reaches the fixed width";
  if (fixed < W) {
    EXPECT_EQ(buffer[fixed], 0);
  }
}

// Lines stack one line height apart. An empty line drawn with a nonzero width becomes a separator:
// a dark row 2 below its top and a light row 3 below, each as wide as the width passed.
TEST_F(Printing, LinesStackAndEmptyLinesBecomeSeparators) {
  ASSERT_EQ(font_line_height(), GLYPH_H);
  const char* lines[] = {"#", "", "#"};
  win_print_lines(id, lines, 3, 10, 0, 0, INK);
  const int dark = win_resolve_color(COLOR_SYS_3);
  const int light = win_resolve_color(COLOR_SYS_2);
  for (int x = 0; x < W; ++x) {
    EXPECT_EQ(buffer[(GLYPH_H + 2) * W + x], x < 10 ? dark : 0) << x;
    EXPECT_EQ(buffer[(GLYPH_H + 3) * W + x], x < 10 ? light : 0) << x;
    EXPECT_EQ(buffer[(GLYPH_H + 1) * W + x], 0) << x;
  }
  // The third line's glyph starts two line heights down.
  EXPECT_EQ(buffer[2 * GLYPH_H * W], INK);

  std::fill(buffer, buffer + W * H, 0);
  // Only two lines are drawn, and with width 0 the empty second line adds no separator.
  win_print_lines(id, lines, 2, 0, 0, 0, INK); // width 0: the empty line stays blank
  for (int y = GLYPH_H; y < 2 * GLYPH_H; ++y)
    for (int x = 0; x < W; ++x)
      EXPECT_EQ(buffer[y * W + x], 0);
}

TEST_F(Printing, BoxesOrderTheirCornersAndNothingLandsOutsideTheWindow) {
  // The corners (10, 8) and (2, 1) are swapped into left 2..right 10 and top 1..bottom 8, all
  // edges inclusive.
  win_draw_box(id, 10, 8, 2, 1, INK); // corners given backwards
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool edge =
          (x == 2 || x == 10) && y >= 1 && y <= 8 ? true : (y == 1 || y == 8) && x >= 2 && x <= 10;
      ASSERT_EQ(buffer[y * W + x], edge ? INK : 0) << x << "," << y;
    }
  std::fill(buffer, buffer + W * H, 0);
  // A box reaching past every edge leaves only its parts inside.
  win_draw_box(id, -3, 4, W + 5, H + 2, INK);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(buffer[y * W + x], y == 4 ? INK : 0) << x << "," << y;
}

TEST_F(Printing, BevelsAreLightTopLeftAndDarkBottomRight) {
  // The top row and left column take 20 and the right column and bottom row take 30. The
  // expectations show the top-right corner goes dark and the bottom-left corner stays light.
  win_bevel_frame(id, 1, 1, 6, 5, 20, 30);
  EXPECT_EQ(buffer[1 * W + 1], 20);
  EXPECT_EQ(buffer[1 * W + 5], 20);
  EXPECT_EQ(buffer[1 * W + 6], 30) << "top-right corner dark";
  EXPECT_EQ(buffer[5 * W + 1], 20) << "bottom-left corner light";
  EXPECT_EQ(buffer[5 * W + 3], 30);
  EXPECT_EQ(buffer[3 * W + 6], 30);
  // The bevel leaves the interior untouched.
  EXPECT_EQ(buffer[3 * W + 3], 0);
}

TEST_F(Printing, LinesReachingOutsideKeepTheirInsidePixels) {
  // A horizontal line from -10 to W + 10 keeps every column it crosses inside the window.
  win_draw_line(id, -10, 3, W + 10, 3, INK);
  for (int x = 0; x < W; ++x)
    EXPECT_EQ(buffer[3 * W + x], INK) << x;
  // The vertical line is clipped to rows 0..H-1 the same way.
  win_draw_line(id, 5, -100, 5, 100, 4);
  for (int y = 0; y < H; ++y)
    EXPECT_EQ(buffer[y * W + 5], 4) << y;
}

class CursorOnTop : public WindowManager {};

// The expected frame is the window plus every non-transparent cursor pixel placed at pointer_rect.
// Redrawing and refreshing beneath the cursor must leave that cursor picture in place.
TEST_F(CursorOnTop, ARefreshUnderTheCursorLeavesItIntact) {
  const int id = win_create(100, 100, 100, 100, 5, 0);
  win_redraw(id);
  pointer_show();
  // With the pointer at (150, 150), the cursor overlaps the 100 x 100 window.
  test_support::WindowSystem::mouse(150, 150, 0);
  const PointerShape shape = pointer_shape();
  Rect cursor{};
  pointer_rect(&cursor);
  auto expected = painted(0, {{{100, 100, 199, 199}, 5}});
  for (int y = 0; y < shape.height; ++y)
    for (int x = 0; x < shape.width; ++x) {
      const int p = shape.image[y * shape.pitch + x];
      if (p != shape.transparent)
        expected[static_cast<std::size_t>(cursor.top + y) * SCREEN_W + cursor.left + x] =
            static_cast<std::uint8_t>(p);
    }
  ASSERT_EQ(count_differences(screen(), expected), 0);
  // The window is refilled with its own colour, so any difference afterwards can only come from
  // the cursor being painted over.
  win_fill_rect(id, 0, 0, 100, 100, 5);
  win_redraw(id);
  win_refresh_screen(Rect{0, 0, 639, 479});
  EXPECT_EQ(count_differences(screen(), expected), 0);
}

// WIN_INIT_BUFFER is passed to the fixture's start, so these tests run with a back buffer.
class DoubleBuffered : public WindowManager {
protected:
  unsigned start_flags() const override { return WIN_INIT_BUFFER; }
};

// With double buffering off, a WIN_TRANSPARENT window is copied as is. Once it is on and the
// screen refreshed, its index-0 pixels show what lies below.
TEST_F(DoubleBuffered, TransparentWindowsShowWhatIsBelowOnlyWhenSwitchedOn) {
  const int below = win_create(50, 50, 100, 100, 6, 0);
  const int glass = win_create(100, 100, 100, 100, 0, WIN_TRANSPARENT);
  win_fill_rect(glass, 0, 0, 10, 10, 8); // an opaque corner
  win_redraw(below);
  win_redraw(glass);
  // Off: the transparent window is drawn as it is, index 0 included.
  auto opaque = painted(0, {{{50, 50, 149, 149}, 6}, {{100, 100, 199, 199}, 0}, {{100, 100, 109, 109}, 8}});
  EXPECT_EQ(count_differences(screen(), opaque), 0);

  win_set_double_buffering(1);
  win_refresh_screen(Rect{0, 0, 639, 479});
  // Outside below, what shows through the glass is the background, 0, so the glass area needs no
  // entry of its own.
  auto see_through = painted(0, {{{50, 50, 149, 149}, 6}, {{100, 100, 109, 109}, 8}});
  EXPECT_EQ(count_differences(screen(), see_through), 0);

  // A window below redrawn alone still shows through the glass.
  win_fill_rect(below, 0, 0, 100, 100, 7);
  // Redrawing only below must still recompose the transparent window above it, or the glass area
  // would hold stale pixels.
  win_redraw(below);
  EXPECT_EQ(count_differences(screen(), painted(0, {{{50, 50, 149, 149}, 7}, {{100, 100, 109, 109}, 8}})), 0);
}

namespace {

// Lays the source over the destination, leaving it where the source holds 1.
void keyed_on_one(const std::uint8_t* source, int width, int height, int source_pitch,
                  std::uint8_t* destination, int destination_pitch) {
  // Pixels equal to 1 are skipped and anything else is copied, so 1 acts as the transparent key
  // here.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (source[y * source_pitch + x] != 1)
        destination[y * destination_pitch + x] = source[y * source_pitch + x];
}

} // namespace

// win_set_blit_function only affects WIN_TRANSPARENT windows. nullptr puts blit_copy_keyed back.
TEST_F(DoubleBuffered, ATransparentWindowsCopyFunctionCanBeReplacedAndRestored) {
  win_set_double_buffering(1);
  const int below = win_create(0, 0, 100, 100, 6, 0);
  const int glass = win_create(50, 50, 100, 100, 1, WIN_TRANSPARENT);
  const int opaque = win_create(300, 300, 20, 20, 1, 0);
  // opaque is not transparent, so the call leaves its trans_copy as blit_copy_keyed.
  win_set_blit_function(opaque, keyed_on_one); // not transparent: ignored
  EXPECT_EQ(win_find(opaque)->trans_copy, blit_copy_keyed);
  // glass is filled entirely with 1, so with keyed_on_one none of it reaches the screen.
  win_set_blit_function(glass, keyed_on_one);
  win_redraw(below);
  win_redraw(glass);
  win_redraw(opaque);
  EXPECT_EQ(count_differences(screen(), painted(0, {{{0, 0, 99, 99}, 6}, {{300, 300, 319, 319}, 1}})), 0);
  // With blit_copy_keyed restored, index 1 is no longer skipped and glass shows over below after
  // the refresh.
  win_set_blit_function(glass, nullptr);
  EXPECT_EQ(win_find(glass)->trans_copy, blit_copy_keyed);
  win_refresh_screen(Rect{0, 0, 639, 479});
  EXPECT_EQ(
      count_differences(
          screen(), painted(0, {{{0, 0, 99, 99}, 6}, {{50, 50, 149, 149}, 1}, {{300, 300, 319, 319}, 1}})),
      0);
}

// win_compose_under_cursor fills a cursor-sized picture with the windows beneath it. The cursor's
// own pixels are left out, matching the plain painted frame.
TEST_F(WindowManager, TheCursorGetsThePictureOfTheWindowsUnderIt) {
  const int a = win_create(100, 100, 50, 50, 5, 0);
  const int b = win_create(120, 120, 50, 50, 6, 0);
  win_redraw(a);
  win_redraw(b);
  pointer_show();
  // At (118, 118) the cursor area spans window a, window b and possibly the background.
  test_support::WindowSystem::mouse(118, 118, 0);
  Rect r{};
  pointer_rect(&r);
  const int w = r.right - r.left + 1;
  const int h = r.bottom - r.top + 1;
  // The picture is pre-filled with 99, so any pixel the compose skips shows up as a mismatch.
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(w * h), 99);
  win_compose_under_cursor(picture.data());
  const auto frame = painted(0, {{{100, 100, 149, 149}, 5}, {{120, 120, 169, 169}, 6}});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(picture[static_cast<std::size_t>(y * w + x)],
                frame[static_cast<std::size_t>(r.top + y) * SCREEN_W + r.left + x])
          << x << "," << y;
}

namespace {

// What a program's fatal handler does: the window system's stop, then a
// word on whether the display was given back.
void fatal_stop() {
  // win_stop runs first; the message then reports whether the display was closed once and window 0
  // is gone.
  win_stop();
  os::console_write_raw(os::ConsoleStream::error, fake.display_closes == 1 && win_find(0) == nullptr
                                                      ? "desktop restored\n"
                                                      : "display left\n");
}

} // namespace

// The death test passes only if the fatal handler ran win_stop fully before the process died on
// SIGSEGV.
TEST_F(WindowManager, ACrashStopsTheWindowSystemThroughTheFatalHandler) {
  // The threadsafe style runs the statement in a fresh copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A live window gives the stop real state to tear down in the crashing process.
  win_create(10, 10, 50, 50, 5, 0);
  EXPECT_DEATH(
      {
        os::fatal_handler_set(fatal_stop);
        std::raise(SIGSEGV);
      },
      "desktop restored");
}
