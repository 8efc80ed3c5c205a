// Calls a careless program could make: ids that name no window, windows
// larger than the screen, the 51st window, rectangles outside their window,
// calls before win_start and after win_stop, and long runs of random calls
// with extreme arguments. Each has its stated result; none may write
// outside a buffer (the sanitizer build proves that, and the guarded
// allocator's brackets are checked here in every build).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/debug.h"
#include "foundation/memory.h"
#include "graphics/mousemgr.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "winsys/button.h"
#include "winsys/support_winsys.h"
#include "winsys/window_manager.h"

namespace {

using winsys_test::SCREEN_H;
using winsys_test::SCREEN_W;
using winsys_test::Session;

// start + extent held to the int range (the rectangles of the random calls
// may lie anywhere, but must be representable).
int end_of(int start, int extent) {
  // The sum is formed in long long so it cannot overflow, then clamped. end_of(INT_MAX, 700) gives
  // INT_MAX, and end_of(INT_MIN, -5) gives INT_MIN.
  const long long end = static_cast<long long>(start) + extent;
  return static_cast<int>(std::clamp<long long>(end, INT_MIN, INT_MAX));
}

// Collects everything the debug channel writes while capture is the sink. The random-call test
// clears it before each run and expects it empty afterwards.
std::string debug_text;
int capture(const char* text) {
  debug_text += text;
  return 0;
}

// Every operation on a window system that is not running: the ignored
// result, and no crash.
void expect_everything_ignored() {
  // Sixteen bytes, enough for the 4 x 4 button images the calls below name.
  std::uint8_t picture[16] = {};
  Rect r{1, 2, 3, 4};
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), -1);
  // Ids on both sides of the valid range, including window 0 and the last slot, 50.
  for (int id : {-1, 0, 1, 49, 50}) {
    win_delete(id);
    win_show(id);
    win_hide(id);
    win_redraw(id);
    win_move(id, 5, 5);
    win_drag_move(id);
    win_redraw_rect(id, r);
    win_fill_rect(id, 0, 0, 5, 5, 3);
    win_print_text(id, "x", 0, 0, 0, 3);
    const char* lines[] = {"a", ""};
    win_print_lines(id, lines, 2, 10, 0, 0, 3);
    win_draw_line(id, 0, 0, 9, 9, 3);
    win_draw_box(id, 0, 0, 9, 9, 3);
    win_bevel_frame(id, 0, 0, 9, 9, 3, 4);
    win_set_blit_function(id, nullptr);
    EXPECT_EQ(win_find(id), nullptr);
    EXPECT_EQ(win_get_buffer(id), nullptr);
    EXPECT_EQ(win_get_width(id), -1);
    EXPECT_EQ(win_get_height(id), -1);
    EXPECT_EQ(win_get_rect(id, &r), -1);
    EXPECT_EQ(button_create_image(id, 0, 0, 4, 4, 1, 2, 3, 4, picture, picture, picture, 0), -1);
    EXPECT_EQ(button_create_text(id, 0, 0, 1, 2, 3, 4, "OK", 0), -1);
  }
  // Screen-level calls, given a full-screen rectangle and a target of exactly 640 x 480 bytes.
  win_refresh_screen({0, 0, 639, 479});
  win_refresh_screen_rect({0, 0, 639, 479}, nullptr);
  std::vector<std::uint8_t> target(640 * 480, 7);
  win_refresh_screen_rect({0, 0, 639, 479}, target.data());
  win_compose_under_cursor(target.data());
  win_set_background_color(3);
  EXPECT_EQ(win_at_point(5, 5), 0);
  for (int id : {-1, 0, 1, 1000}) {
    EXPECT_EQ(button_set_images(id, picture, picture, picture, 1), -1);
    EXPECT_EQ(button_set_disabled_images(id, picture, picture, picture), -1);
    EXPECT_EQ(button_set_callbacks(id, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(button_set_right_button(id, 1, 2, nullptr, nullptr), -1);
    EXPECT_EQ(button_set_sound_hooks(id, nullptr, nullptr), -1);
    EXPECT_EQ(button_set_mask(id, picture), -1);
    EXPECT_EQ(button_find(id, nullptr), nullptr);
    EXPECT_EQ(button_window(id), -1);
    EXPECT_EQ(button_delete(id), -1);
    EXPECT_EQ(button_enable(id), -1);
    EXPECT_EQ(button_disable(id), -1);
    EXPECT_EQ(button_is_on(id), 0);
    EXPECT_EQ(button_set_state(id, 1, 1), -1);
    EXPECT_EQ(button_press(id), -1);
  }
  const int ids[] = {1, 2};
  EXPECT_EQ(button_group_create(2, ids, 1, nullptr), -1);
  EXPECT_EQ(button_group_make_radio(2, ids), -1);
  EXPECT_EQ(win_process_input(), -1);
}

TEST(BadCalls, BeforeStartEverythingIsIgnored) {
  expect_everything_ignored();
}

TEST(BadCalls, AfterStopEverythingIsIgnored) {
  // One window exists, so win_stop has a window to free before the ignored calls.
  Session s(WIN_INIT_BUFFER);
  const int id = win_create(10, 10, 100, 100, 5, 0);
  ASSERT_EQ(id, 1);
  win_stop();
  expect_everything_ignored();
  // The Session destructor then calls win_stop a third time, which must also do nothing.
  win_stop(); // a second stop does nothing
}

TEST(BadCalls, UnknownIdsAreIgnoredWhileRunning) {
  Session s(0);
  const int id = win_create(10, 10, 100, 100, 5, 0);
  ASSERT_GT(id, 0);
  // Drawn first so the snapshot below already holds the window; any later change would come from
  // the bad calls.
  win_redraw(id);
  const std::vector<std::uint8_t> before = winsys_test::screen_pixels();
  // 2 is free because only one window exists. 49 and 50 are the edge slots, and 51 and the int
  // extremes lie beyond them.
  for (int bad : {-7, -1, 2, 49, 50, 51, INT_MAX, INT_MIN}) {
    win_delete(bad);
    win_hide(bad);
    win_move(bad, 0, 0);
    win_fill_rect(bad, 0, 0, 100, 100, 9);
    win_redraw(bad);
    EXPECT_EQ(win_get_buffer(bad), nullptr);
    EXPECT_EQ(win_get_width(bad), -1);
  }
  // Window 0 is not the caller's to move, hide or delete.
  win_delete(0);
  win_hide(0);
  win_move(0, 30, 30);
  Rect screen{};
  ASSERT_EQ(win_get_rect(0, &screen), 0);
  EXPECT_EQ(screen.left, 0);
  EXPECT_EQ(screen.right, SCREEN_W - 1);
  // No bad call redrew anything, so the screen equals the snapshot byte for byte.
  EXPECT_EQ(winsys_test::screen_pixels(), before);
  EXPECT_NE(win_find(id), nullptr);
}

TEST(BadCalls, TheFiftyFirstWindowAndWindowsLargerThanTheScreenAreRefused) {
  Session s(0);
  // One pixel wider or taller than the screen is already refused.
  EXPECT_EQ(win_create(0, 0, SCREEN_W + 1, 10, 1, 0), -1);
  EXPECT_EQ(win_create(0, 0, 10, SCREEN_H + 1, 1, 0), -1);
  // 49 windows fill every slot besides window 0.
  for (int n = 1; n <= 49; ++n)
    ASSERT_EQ(win_create(n, n, 20, 20, n, 0), n) << "ids are handed out from 1 upward";
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), -1) << "50 windows, window 0 included";
  // Ids are reused: the lowest free one comes back.
  win_delete(2);
  win_delete(17);
  // The lowest free id comes first: 2, then 17.
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), 2);
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), 17);
  EXPECT_EQ(win_create(0, 0, 10, 10, 1, 0), -1);
}

TEST(BadCalls, AScreenSizedWindowFitsAndEmptySizesAreRefused) {
  Session s(0);
  // Placed at (-20, -20), a screen-sized window is pulled back to (0, 0) rather than refused.
  const int full = win_create(-20, -20, SCREEN_W, SCREEN_H, 1, 0);
  ASSERT_GT(full, 0);
  Rect r{};
  ASSERT_EQ(win_get_rect(full, &r), 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, SCREEN_H - 1);
  // Zero, negative and INT_MIN sizes in each dimension.
  for (const auto& [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {10, -5}, {INT_MIN, 10}})
    EXPECT_EQ(win_create(0, 0, w, h, 1, 0), -1) << w << " x " << h;
}

TEST(BadCalls, ButtonsOutsideTheirWindowAreRefused) {
  Session s(0);
  const int id = win_create(0, 0, 60, 40, 0, 0);
  ASSERT_GT(id, 0);
  std::vector<std::uint8_t> picture(16 * 16, 5);
  struct Place {
    int x, y, w, h;
  };
  // The window is 60 x 40. At (57, 0), width 4 ends at column 60, one past the last; at (0, 37),
  // height 4 ends one row past the bottom. INT_MAX - 1 plus 4 would overflow int.
  const Place places[] = {{-1, 0, 4, 4},          {0, -1, 4, 4},          {57, 0, 4, 4},
                          {0, 37, 4, 4},          {0, 0, 0, 4},           {0, 0, 4, -2},
                          {INT_MAX - 1, 0, 4, 4}, {0, INT_MAX - 1, 4, 4}, {INT_MAX, INT_MAX, 4, 4}};
  for (const Place& p : places)
    EXPECT_EQ(button_create_image(id, p.x, p.y, p.w, p.h, 1, 2, 3, 4, picture.data(), nullptr, nullptr, 0),
              -1)
        << p.x << "," << p.y << " " << p.w << "x" << p.h;
  EXPECT_EQ(button_create_text(id, INT_MAX - 1, 0, 1, 2, 3, 4, "OK", 0), -1);
  EXPECT_EQ(button_create_text(id, 0, INT_MAX - 1, 1, 2, 3, 4, "OK", 0), -1);
  // 56 + 4 = 60 and 36 + 4 = 40, so the button ends exactly on the window's last column and row.
  EXPECT_GT(button_create_image(id, 56, 36, 4, 4, 1, 2, 3, 4, picture.data(), nullptr, nullptr, 0), 0)
      << "flush with the corner fits";
  const std::uint8_t* buffer = win_get_buffer(id);
  int drawn = 0;
  // The window was filled with 0, and only the picture supplies colour 5. So 4 x 4 = 16 such
  // pixels means the refused buttons drew nothing.
  for (int i = 0; i < 60 * 40; ++i)
    drawn += buffer[i] == 5;
  EXPECT_EQ(drawn, 16) << "only the fitting button's picture reached the buffer";
}

// Moves are kept on the screen whatever the numbers; aligned windows land on
// multiples of four (halves round up, then down at the right edge).
TEST(BadCalls, MovesFarOffTheScreenLandFlushWithTheEdge) {
  Session s(0);
  const int plain = win_create(0, 0, 100, 50, 1, 0);
  const int aligned = win_create(0, 0, 102, 50, 1, WIN_ALIGN_X4);
  ASSERT_GT(plain, 0);
  ASSERT_GT(aligned, 0);
  struct Case {
    int id, x, y;
    int left, top;
  };
  // The plain 100 x 50 window can go no further than (640 - 100, 480 - 50) = (540, 430). The
  // aligned window is 102 wide, so its limit is 538, rounded down to 536. A request of 5 rounds to
  // 4, 6 (a half) rounds up to 8, and 537 rounds to 536.
  const Case cases[] = {
      {plain, -5, -5, 0, 0},
      {plain, 600, 470, 540, 430},
      {plain, INT_MAX, INT_MAX, 540, 430},
      {plain, INT_MIN, INT_MIN, 0, 0},
      {plain, INT_MAX - 1, 3, 540, 3},
      {aligned, 5, 0, 4, 0},
      {aligned, 6, 0, 8, 0},
      {aligned, 537, 0, 536, 0},
      {aligned, INT_MAX, 0, 536, 0},
      {aligned, INT_MAX - 1, 0, 536, 0},
      {aligned, INT_MIN, INT_MAX, 0, 430},
  };
  for (const Case& c : cases) {
    win_move(c.id, c.x, c.y);
    Rect r{};
    ASSERT_EQ(win_get_rect(c.id, &r), 0);
    EXPECT_EQ(r.left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(r.top, c.top) << c.x << "," << c.y;
    // The width must survive every clamp unchanged.
    EXPECT_EQ(r.right - r.left + 1, c.id == plain ? 100 : 102);
  }
}

// A window-relative rectangle reaching far outside the window refreshes
// exactly the window's part of it, once.
TEST(BadCalls, RedrawOfARectFarOutsideTheWindowWritesOnlyTheWindow) {
  Session s(0);
  // On screen the window covers x 600 to 639 and y 400 to 479.
  const int id = win_create(600, 400, 40, 80, 9, 0);
  ASSERT_GT(id, 0);
  struct Case {
    Rect rect;
    Rect expected; // on screen; empty when right < left
  };
  // The first case lies wholly beyond the window and writes nothing. In the second, rows -5 to 10
  // clip to screen rows 400 to 410, and the huge column range clips to 600 to 639. In the fourth,
  // columns 5 and 6 become 605 and 606, and rows from 70 stop at the bottom, 479.
  const Case cases[] = {
      {{INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}, {0, 0, -1, -1}},
      {{-100000, -5, INT_MAX, 10}, {600, 400, 639, 410}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {600, 400, 639, 479}},
      {{5, 70, 6, INT_MAX}, {605, 470, 606, 479}},
  };
  for (const Case& c : cases) {
    // A fresh counter per case, so each case's counts start from zero.
    winsys_test::WriteCounter counter;
    win_redraw_rect(id, c.rect);
    int wrong = 0;
    for (int y = 0; y < SCREEN_H; ++y)
      for (int x = 0; x < SCREEN_W; ++x) {
        const bool inside =
            x >= c.expected.left && x <= c.expected.right && y >= c.expected.top && y <= c.expected.bottom;
        // Each pixel inside the expected rectangle must be written exactly once, and every pixel
        // outside it never.
        wrong += counter.at(x, y) != (inside ? 1 : 0);
      }
    EXPECT_EQ(wrong, 0) << c.rect.left << "," << c.rect.top << " " << c.rect.right << "," << c.rect.bottom;
    EXPECT_EQ(counter.outside(), 0);
  }
}

// Filling a rectangle that reaches outside the window fills exactly its
// part inside, checked against a plain loop over the window.
TEST(BadCalls, FillsAreClippedToTheWindow) {
  Session s(0);
  constexpr int W = 50, H = 30;
  const int id = win_create(100, 100, W, H, 0, 0);
  ASSERT_GT(id, 0);
  std::mt19937 rng(3);
  // Sizes may be negative, and rectangles may start far outside the 50 x 30 window. The ranges are
  // small enough that x + w stays within int.
  std::uniform_int_distribution<int> coord(-80, 120), size(-10, 150);
  std::vector<std::uint8_t> expected(W * H, 0);
  for (int i = 0; i < 300; ++i) {
    const int x = coord(rng), y = coord(rng), w = size(rng), h = size(rng);
    // Colours run 1 to 255 in turn and are never 0, so each fill differs from the blank window and
    // from the fill before it.
    const std::uint8_t colour = static_cast<std::uint8_t>(i % 255 + 1);
    win_fill_rect(id, x, y, w, h, colour);
    for (int yy = 0; yy < H; ++yy)
      for (int xx = 0; xx < W; ++xx)
        if (xx >= x && xx < x + w && yy >= y && yy < y + h)
          expected[static_cast<std::size_t>(yy * W + xx)] = colour;
    const std::uint8_t* buffer = win_get_buffer(id);
    // Checked after every fill, so a failure names the first wrong call.
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer)) << "fill " << i;
  }
}

TEST(BadCalls, TextThatDoesNotFitIsNotDrawn) {
  Session s(0);
  const int id = win_create(0, 0, 60, 30, 0, 0);
  ASSERT_GT(id, 0);
  const std::uint8_t* buffer = win_get_buffer(id);
  auto blank = [&] { return std::all_of(buffer, buffer + 60 * 30, [](std::uint8_t p) { return p == 0; }); };
  // The session font's glyphs are 6 pixels wide, so 16 letters need 96 columns.
  win_print_text(id, "ABCDEFGHIJKLMNOP", 0, 0, 0, 9); // wider than 60
  EXPECT_TRUE(blank());
  // Glyphs are 9 rows high, so text starting at row 25 would end at row 33 of a 30-row window.
  win_print_text(id, "AB", 0, 0, 25, 9); // bottom past the window
  EXPECT_TRUE(blank());
  // Positions so far out that position + size passes the int range.
  win_print_text(id, "AB", 0, INT_MAX - 1, 0, 9);
  win_print_text(id, "AB", 0, INT_MAX - 1, 0, 9 | TEXT_CUT_TO_FIT);
  win_print_text(id, "AB", 0, 0, INT_MAX - 1, 9);
  win_print_text(id, "AB", INT_MAX, 0, 0, 9);
  const char* lines[] = {"A", "", "B", ""};
  win_print_lines(id, lines, 4, 10, 0, INT_MAX - 12, 9);
  win_print_lines(id, lines, 4, 10, 0, INT_MIN, 9);
  EXPECT_TRUE(blank());
  win_print_text(id, "ABCDEFGHIJKLMNOP", 0, 0, 0, 9 | TEXT_CUT_TO_FIT);
  EXPECT_FALSE(blank()) << "cut to fit draws what fits";
}

// Random calls with random and extreme arguments, thousands of them, on a
// running window system with the cursor shown; then a full refresh. The
// guarded allocator reports any damage to its brackets on the debug
// channel, which must stay silent.
TEST(BadCalls, RandomCallsNeverWriteOutsideABuffer) {
  // One run draws straight to the screen, one with WIN_INIT_BUFFER, and double buffering follows
  // the same choice.
  for (unsigned flags : {0u, WIN_INIT_BUFFER}) {
    debug_text.clear();
    // Debug output goes to capture for the whole run, the session's shutdown included.
    dbg_set_sink(capture);
    {
      // The scope makes the destructor, which stops the system and frees each window, run before
      // the sink is reset and the text checked.
      Session s(flags);
      win_set_double_buffering(flags != 0 ? 1 : 0);
      pointer_show();
      // A fixed seed per run makes any failing sequence repeatable.
      std::mt19937 rng(flags + 11);
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      const int extremes[] = {INT_MIN, INT_MIN + 1, -100000, -1,          0,      1,
                              639,     640,         100000,  INT_MAX - 1, INT_MAX};
      // One value in ten comes from the extremes; the rest come from the given range.
      auto value = [&](int lo, int hi) { return pick(0, 9) == 0 ? extremes[pick(0, 10)] : pick(lo, hi); };
      std::vector<std::uint8_t> picture(700 * 500, 33);
      std::vector<std::uint8_t> target(700 * 500);
      std::vector<int> buttons;
      for (int call = 0; call < 6000; ++call) {
        // -2 to 52 covers negative ids, window 0, every slot and ids past 50.
        const int id = pick(-2, 52);
        const int x = value(-700, 700), y = value(-500, 500);
        const int w = value(-20, 700), h = value(-20, 500);
        // A quarter of the colours carry bits above 255, some in bits 24 to 26; the rest are plain
        // indices.
        const int colour = pick(0, 3) == 0 ? pick(0, 0x1FF) | (pick(0, 7) << 24) : pick(0, 255);
        // Cases 0 and 1 both create, making creation twice as likely; only 24 falls to the default
        // input cycle.
        switch (pick(0, 24)) {
        case 0:
        case 1:
          win_create(x, y, pick(1, 650), pick(1, 490), colour,
                     static_cast<unsigned>(pick(0, 0x1FF)) & ~WIN_MODAL & ~WIN_DRAGGABLE);
          break;
        case 2:
          win_delete(id);
          break;
        case 3:
          win_show(id);
          break;
        case 4:
          win_hide(id);
          break;
        case 5:
          win_move(id, x, y);
          break;
        case 6:
          win_redraw(id);
          break;
        case 7:
          // end_of keeps the far corner within int even when x or y is an extreme.
          win_redraw_rect(id, Rect{x, y, end_of(x, pick(-5, 700)), end_of(y, pick(-5, 500))});
          break;
        case 8:
          win_fill_rect(id, x, y, w, h, colour);
          break;
        case 9:
          win_print_text(id, "Hello, window", pick(0, 1) == 0 ? 0 : w, x, y, colour);
          break;
        case 10: {
          const char* lines[] = {"one", "", "three", ""};
          win_print_lines(id, lines, 4, pick(0, 1) == 0 ? 0 : w, x, y, colour);
          break;
        }
        case 11:
          win_draw_line(id, x, y, value(-700, 700), value(-500, 500), colour);
          break;
        case 12:
          win_draw_box(id, x, y, value(-700, 700), value(-500, 500), colour);
          break;
        case 13:
          win_bevel_frame(id, x, y, value(-700, 700), value(-500, 500), colour, pick(0, 0x106));
          break;
        case 14: {
          const int b = button_create_image(
              id, x, y, pick(-5, 120), pick(-5, 90), 2001, 2002, 2003, 2004, picture.data(), picture.data(),
              pick(0, 1) ? picture.data() : nullptr, static_cast<unsigned>(pick(0, 0x7F)));
          if (b > 0)
            buttons.push_back(b);
          break;
        }
        case 15: {
          const int b =
              button_create_text(id, x, y, 2001, 2002, 2003, 2004, "Text", static_cast<unsigned>(pick(0, 3)));
          if (b > 0)
            buttons.push_back(b);
          break;
        }
        case 16:
          // An arbitrary id when no button is known, or one time in four. Otherwise it is a
          // recorded button, which an earlier delete may already have removed.
          button_delete(
              buttons.empty() || pick(0, 3) == 0
                  ? pick(-3, 300)
                  : buttons[static_cast<std::size_t>(pick(0, static_cast<int>(buttons.size()) - 1))]);
          break;
        case 17: {
          const int b =
              buttons.empty()
                  ? pick(-3, 300)
                  : buttons[static_cast<std::size_t>(pick(0, static_cast<int>(buttons.size()) - 1))];
          switch (pick(0, 4)) {
          case 0:
            button_set_state(b, pick(0, 1), pick(0, 1));
            break;
          case 1:
            button_press(b);
            break;
          case 2:
            (pick(0, 1) ? button_enable : button_disable)(b);
            break;
          case 3:
            button_set_images(b, picture.data(), nullptr, nullptr, pick(0, 1));
            break;
          default: {
            // The list names b twice plus an arbitrary id. The count and the next argument range
            // from -1 to 3, past the list's three entries.
            const int ids[] = {b, pick(-3, 300), b};
            button_group_create(pick(-1, 3), ids, pick(-1, 3), nullptr);
            break;
          }
          }
          break;
        }
        case 18: {
          // A target picture of exactly the rect, however far the rect
          // reaches past the screen.
          const int rw = pick(1, 700), rh = pick(1, 500);
          const int rx = pick(-700, 700), ry = pick(-500, 500);
          // rw and rh are at most 700 and 500, so the 700 x 500 target always covers the
          // rectangle.
          win_refresh_screen_rect(Rect{rx, ry, rx + rw - 1, ry + rh - 1},
                                  pick(0, 1) ? target.data() : nullptr);
          break;
        }
        case 19:
          win_refresh_screen(Rect{x, y, end_of(x, pick(-5, 700)), end_of(y, pick(-5, 500))});
          break;
        case 20:
          pointer_inject(pick(-300, 300), pick(-300, 300), 0);
          break;
        case 21:
          win_set_background_color(pick(-5, 300));
          break;
        case 22:
          win_at_point(x, y);
          break;
        case 23:
          win_compose_under_cursor(target.data());
          break;
        default:
          win_process_input();
          break;
        }
        // The queue is emptied after every call so events cannot pile up over 6000 calls.
        while (input_dequeue() != INPUT_NONE) {
        }
      }
      // A final full refresh composes whatever state the calls left behind.
      win_refresh_screen(screen_rect());
    } // the window system stops: every window's block is freed and checked
    dbg_set_sink(nullptr);
    // Any report of damaged brackets, including those from the shutdown, would have reached
    // debug_text.
    EXPECT_EQ(debug_text, "") << "flags " << flags;
  }
}

} // namespace
