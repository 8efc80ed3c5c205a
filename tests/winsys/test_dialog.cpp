// The message and question boxes driven by headless scripts (keys and
// clicks), their size and placement, their pixels against a plain-loop
// reference of the dialog frame, and bad calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "winsys/button.h"
#include "winsys/dialog.h"
#include "winsys/support_winsys.h"
#include "winsys/window_manager.h"

namespace {

using winsys_test::screen_pixels;
using winsys_test::SCREEN_W;
using winsys_test::Session;

// --- a plain-loop reference of the dialog frame ------------------------

constexpr int LIGHTEN = 147;

std::uint8_t system_color(int n) {
  // The defaults of system colours 1..3 as 15-bit colours.
  constexpr int rgb[4] = {0, 10, 15, 8};
  const int v = rgb[n];
  return color_table[(v << 10) | (v << 5) | v];
}

// A shaded box: top row, then bottom row, then left and right columns,
// so the top-right corner takes `bottom_right` and the bottom-left
// `top_left`. Only a box whose corners are in order is drawn.
void reference_shaded(std::vector<std::uint8_t>& p, int w, int l, int t, int r, int b, std::uint8_t top_left,
                      std::uint8_t bottom_right) {
  if (r < l || b < t)
    return;
  for (int x = l; x <= r; ++x)
    p[static_cast<std::size_t>(t * w + x)] = top_left;
  for (int x = l; x <= r; ++x)
    p[static_cast<std::size_t>(b * w + x)] = bottom_right;
  for (int y = t; y <= b; ++y)
    p[static_cast<std::size_t>(y * w + l)] = top_left;
  for (int y = t; y <= b; ++y)
    p[static_cast<std::size_t>(y * w + r)] = bottom_right;
}

// The frame laid over `pixels` (w x h): each pixel lightened once for
// every 5-pixel strip it lies in, then the outline and the two boxes.
std::vector<std::uint8_t> reference_frame(std::vector<std::uint8_t> p, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool middle = x >= 5 && x <= w - 6;
      const int strips = (middle && y <= 4) + (middle && y >= h - 5) + (x <= 4) + (x >= w - 5);
      std::uint8_t& v = p[static_cast<std::size_t>(y * w + x)];
      for (int k = 0; k < strips; ++k)
        v = intensity_table[v][LIGHTEN];
    }
  }
  const std::uint8_t black = color_table[0];
  reference_shaded(p, w, 0, 0, w - 1, h - 1, black, black);
  reference_shaded(p, w, 1, 1, w - 2, h - 2, system_color(2), system_color(3));
  reference_shaded(p, w, 5, 5, w - 6, h - 6, system_color(3), system_color(2));
  return p;
}

std::string first_difference(const std::vector<std::uint8_t>& want, const std::vector<std::uint8_t>& got,
                             int w) {
  for (std::size_t i = 0; i < want.size(); ++i)
    if (want[i] != got[i])
      return "(" + std::to_string(i % static_cast<std::size_t>(w)) + "," +
             std::to_string(i / static_cast<std::size_t>(w)) + "): want " + std::to_string(want[i]) +
             " got " + std::to_string(got[i]);
  return "";
}

class DialogFrame : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(DialogFrame, MatchesThePlainLoop) {
  Session session;
  const auto [w, h] = GetParam();
  const int window = win_create(10, 10, w, h, 37, 0);
  ASSERT_GT(window, 0);
  // Every colour somewhere, so the lightening is seen on all of them.
  std::uint8_t* buffer = win_get_buffer(window);
  std::vector<std::uint8_t> before(static_cast<std::size_t>(w * h));
  for (int i = 0; i < w * h; ++i)
    before[static_cast<std::size_t>(i)] = buffer[i] = static_cast<std::uint8_t>(i * 7 + i / w);
  dialog_frame(window);
  const std::vector<std::uint8_t> want = reference_frame(before, w, h);
  const std::vector<std::uint8_t> got(buffer, buffer + w * h);
  EXPECT_EQ(first_difference(want, got, w), "");
  // Only the buffer: nothing reached the screen.
  EXPECT_NE(screen_pixels()[static_cast<std::size_t>(10 * SCREEN_W + 10)], got[0]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DialogFrame,
                         ::testing::Values(std::pair{96, 43}, std::pair{160, 43}, std::pair{11, 11},
                                           std::pair{12, 30}, std::pair{10, 10}, std::pair{7, 3},
                                           std::pair{2, 9}, std::pair{1, 1}, std::pair{640, 480}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// --- the boxes while they are up ---------------------------------------

// The test font's line height (checked by every session of Boxes); the
// scripts are written before the fonts are started.
constexpr int LINE = 9;
int line() {
  return LINE;
}

// What a background function saw of the box (the modal window) while the
// box ran its loop.
struct Seen {
  int window = -1;
  Rect rect{};
  std::vector<std::uint8_t> pixels; // its buffer on the first pass
  std::vector<std::uint8_t> screen; // the screen on the first pass
  std::uint32_t last_up = 0;        // the clock on the last pass it was up
  int passes = 0;
};
Seen seen;
int idle_escapes = 0;

void watch_box() {
  for (int id = 1; id < WIN_MAX_WINDOWS; ++id) {
    const Window* w = win_find(id);
    if (w == nullptr || (w->flags & WIN_MODAL) == 0)
      continue;
    if (seen.passes++ == 0) {
      seen.window = id;
      seen.rect = w->rect;
      seen.pixels.assign(w->buffer, w->buffer + w->width * w->height);
      seen.screen = screen_pixels();
    }
    seen.last_up = clock_ms();
  }
}

// A session whose input loop watches the box. When the script is used up
// and the run stays idle, Escape is queued, so that a box that ignores its
// answer still ends (and the test fails on the result, not by hanging).
class Boxes : public ::testing::Test {
protected:
  void start(const std::string& script) {
    session_.reset();
    session_ = std::make_unique<Session>(0, script);
    idle_escapes = 0;
    headless_set_end([](int) {
      ++idle_escapes;
      input_enqueue(KEY_ESCAPE);
    });
    seen = Seen{};
    background_add(watch_box);
    pointer_show();
    ASSERT_EQ(font_line_height(), LINE);
  }
  std::unique_ptr<Session> session_;
};

// A click as a person makes it: arrive, rest, press, release.
std::string click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 5\npress\nwait 5\nrelease\nwait 5\n";
}

struct KeyCase {
  const char* script;
  int answer;
};

class QuestionKeys : public Boxes, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(QuestionKeys, Answer) {
  start(GetParam().script);
  EXPECT_EQ(yes_no_box("Really?", 100, 100, 15), GetParam().answer);
  EXPECT_GT(seen.passes, 0);
  EXPECT_EQ(win_find(seen.window), nullptr) << "the box is deleted";
  EXPECT_EQ(idle_escapes, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, QuestionKeys,
                         ::testing::Values(KeyCase{"key n\n", 0}, KeyCase{"key N\n", 0},
                                           KeyCase{"key Escape\n", 0}, KeyCase{"key Return\n", 1},
                                           KeyCase{"key Space\n", 1}, KeyCase{"key y\n", 1},
                                           KeyCase{"key Y\n", 1},
                                           KeyCase{"key x\nkey 1\nkey Tab\nkey n\n", 0},
                                           KeyCase{"key a\nkey Y\n", 1}));

TEST_F(Boxes, MessageBoxWaitsForEscapeOnly) {
  start("key Return\nkey y\nkey n\nkey Space\nwait 100\nkey Escape\n");
  EXPECT_EQ(msg_box("Finished.", 150, 200, 15), 0);
  EXPECT_GE(seen.last_up, 100u) << "Return, y, n and space leave it up";
  EXPECT_EQ(win_find(seen.window), nullptr);
  EXPECT_TRUE(headless_script_done());
}

TEST_F(Boxes, ShortTextsGiveTheSmallestBoxes) {
  start("key Escape\nkey Escape\n");
  ASSERT_EQ(msg_box("OK", 150, 200, 15), 0);
  EXPECT_EQ(seen.rect.right - seen.rect.left + 1, 96);
  EXPECT_EQ(seen.rect.bottom - seen.rect.top + 1, 3 * line() + 16);
  EXPECT_EQ(seen.rect.left, 150);
  EXPECT_EQ(seen.rect.top, 200);
  seen = Seen{};
  ASSERT_EQ(yes_no_box("OK", 150, 200, 15), 0);
  EXPECT_EQ(seen.rect.right - seen.rect.left + 1, 160);
  EXPECT_EQ(seen.rect.bottom - seen.rect.top + 1, 3 * line() + 16);
}

TEST_F(Boxes, LongTextWidensTheBox) {
  start("key Escape\n");
  const std::string text(40, 'W');
  ASSERT_EQ(msg_box(text.c_str(), 10, 10, 15), 0);
  EXPECT_EQ(seen.rect.right - seen.rect.left + 1, font_text_width(text.c_str()) + 32);
}

// A text wider than the screen is not wrapped: the box cannot be made and
// nothing waits for an answer.
TEST_F(Boxes, TextWiderThanTheScreenFails) {
  start("key Escape\n");
  std::string text = "x";
  while (font_text_width(text.c_str()) + 32 <= 640)
    text += 'x';
  EXPECT_EQ(msg_box(text.c_str(), 0, 0, 15), -1);
  EXPECT_EQ(yes_no_box(text.c_str(), 0, 0, 15), -1);
  EXPECT_EQ(seen.passes, 0);
  text.pop_back(); // exactly the screen's width: shown, pushed to x 0
  EXPECT_EQ(msg_box(text.c_str(), 300, 0, 15), 0);
  EXPECT_EQ(seen.rect.left, 640 - (font_text_width(text.c_str()) + 32)) << "moved left to fit";
  EXPECT_EQ(seen.rect.right, 639);
}

TEST_F(Boxes, FrameTextAndButtonInPlace) {
  start("key Escape\n");
  constexpr int X = 150, Y = 200;
  ASSERT_EQ(msg_box("H", X, Y, 215), 0);
  ASSERT_FALSE(seen.pixels.empty());
  const int w = seen.rect.right - seen.rect.left + 1;
  const int h = seen.rect.bottom - seen.rect.top + 1;
  // The box's own fill is system colour 1 (no background pattern): the
  // frame over it, checked on the ring of the outer 6 pixels.
  const std::uint8_t fill = system_color(1);
  const std::vector<std::uint8_t> plain(static_cast<std::size_t>(w * h), fill);
  const std::vector<std::uint8_t> want = reference_frame(plain, w, h);
  int wrong = 0, wrong_on_screen = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x > 5 && x < w - 6 && y > 5 && y < h - 6)
        continue;
      const auto i = static_cast<std::size_t>(y * w + x);
      wrong += seen.pixels[i] != want[i];
      wrong_on_screen += seen.screen[static_cast<std::size_t>((Y + y) * SCREEN_W + X + x)] != want[i];
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wrong_on_screen, 0);
  // The test font's glyph is a hollow 6 x 9 box; the text starts at (16, 8).
  auto at = [&](int x, int y) { return seen.pixels[static_cast<std::size_t>(y * w + x)]; };
  EXPECT_EQ(at(16, 8), 215);
  EXPECT_EQ(at(21, 16), 215);
  EXPECT_EQ(at(17, 9), fill) << "inside the hollow glyph";
  EXPECT_EQ(at(15, 8), fill) << "left of the text";
  // "Done": its black outline's corner at (w/2 - 32, h - line - 14), its
  // bottom edge 8 pixels above the box's.
  const int bx = w / 2 - 32, by = h - line() - 14;
  EXPECT_EQ(at(bx, by), color_table[0]);
  EXPECT_EQ(at(bx, h - 9), color_table[0]);
  EXPECT_EQ(at(bx + 10, h - 9), color_table[0]);
  EXPECT_EQ(at(bx - 1, by), fill);
  EXPECT_EQ(at(bx + 10, h - 8), fill);
}

// A system colour and a palette index with text flags above: the flags do
// not change which colour the text takes.
TEST_F(Boxes, TextColourTable) {
  // want: a palette index, or -n for system colour n (read from the colour
  // table once a session has built it).
  const struct {
    int color;
    int want;
  } cases[] = {
      {0x101, -1}, {0x102, -2}, {0x103, -3}, {0x0004 | 0x2000000, 4}, {200, 200}, {0x105 | 0x2000000, -5}};
  for (const auto& c : cases) {
    start("key Escape\n");
    const int want = c.want >= 0 ? c.want : c.want == -5 ? color_table[0x7FEB] : system_color(-c.want);
    ASSERT_EQ(msg_box("H", 100, 100, c.color), 0);
    const int w = seen.rect.right - seen.rect.left + 1;
    EXPECT_EQ(seen.pixels[static_cast<std::size_t>(8 * w + 18)], want) << std::hex << c.color;
  }
}

// The buttons' centres on the screen for a box at (X, Y) of width w.
constexpr int X = 200, Y = 150;
int button_center_y() {
  return Y + 3 * line() + 16 - line() - 14 + (line() + 6) / 2;
}

TEST_F(Boxes, DoneClosesLikeEscape) {
  const int w = 96; // "OK" gives the smallest box
  start(click(X + w / 2 - 32 + 4, button_center_y()));
  EXPECT_EQ(msg_box("OK", X, Y, 15), 0);
  EXPECT_EQ(idle_escapes, 0) << "the click answered, not the idle Escape";
  EXPECT_EQ(win_find(seen.window), nullptr);
}

TEST_F(Boxes, YesAndNoButtons) {
  const int w = 160;
  start(click(X + w / 2 - 64 + 4, button_center_y()) + click(X + w / 2 + 16 + 4, button_center_y()));
  EXPECT_EQ(yes_no_box("OK", X, Y, 15), 1);
  EXPECT_EQ(yes_no_box("OK", X, Y, 15), 0);
  EXPECT_EQ(idle_escapes, 0);
}

// A button of a window below the box, right under the pointer, answering
// "yes" if it could: the box is modal, so only the later Escape counts.
int below_presses = 0;
TEST_F(Boxes, ClicksOutsideTheBoxDoNothing) {
  start(click(30, 30) + click(X + 300, Y + 10) + "key Escape\n");
  below_presses = 0;
  const int below = win_create(0, 0, 640, 480, 20, 0);
  const int button = button_create_text(below, 10, 20, -1, -1, KEY_RETURN, KEY_RETURN, "Yes", 0);
  ASSERT_GE(button, 0);
  button_set_callbacks(
      button, nullptr, nullptr, [](int, int) { ++below_presses; }, nullptr);
  win_redraw(below);
  EXPECT_EQ(yes_no_box("OK", X, Y, 15), 0);
  EXPECT_EQ(below_presses, 0);
  EXPECT_EQ(idle_escapes, 0);
}

// --- bad calls -----------------------------------------------------------

TEST(DialogBadCalls, BeforeTheStart) {
  EXPECT_EQ(msg_box("text", 10, 10, 15), -1);
  EXPECT_EQ(yes_no_box("text", 10, 10, 15), -1);
  dialog_frame(1); // nothing to draw into
  EXPECT_EQ(timed_msg_show("text", 15), -1);
}

TEST_F(Boxes, NullTextAndUnknownWindow) {
  start("");
  EXPECT_EQ(msg_box(nullptr, 10, 10, 15), -1);
  EXPECT_EQ(yes_no_box(nullptr, 10, 10, 15), -1);
  EXPECT_EQ(seen.passes, 0);
  dialog_frame(0);  // window 0 has no buffer
  dialog_frame(49); // no such window
  dialog_frame(-7);
}

// With every window id in use the box cannot be made: -1, and no loop.
TEST_F(Boxes, NoWindowLeft) {
  start("key Escape\n");
  int made = 0;
  while (win_create(0, 0, 8, 8, 20, 0) > 0)
    ++made;
  EXPECT_EQ(made, WIN_MAX_WINDOWS - 1);
  EXPECT_EQ(msg_box("text", 10, 10, 15), -1);
  EXPECT_EQ(yes_no_box("text", 10, 10, 15), -1);
  EXPECT_EQ(seen.passes, 0);
}

// Random texts, places and colours: every box comes up within the screen
// (or is refused) and goes again, answered by Escape.
TEST_F(Boxes, RandomCalls) {
  std::string script;
  for (int i = 0; i < 60; ++i)
    script += "key Escape\n";
  start(script);
  std::mt19937 random(1234);
  constexpr int places[] = {0, -1, 5, 600, 639, 479, -2147483647 - 1, 2147483647, 1 << 30};
  for (int i = 0; i < 30; ++i) {
    std::string text(random() % 120, ' ');
    for (char& c : text)
      c = static_cast<char>(1 + random() % 255);
    const int x = places[random() % std::size(places)];
    const int y = places[random() % std::size(places)];
    const int color = static_cast<int>(random());
    seen = Seen{};
    const int result =
        (i % 2 == 0) ? msg_box(text.c_str(), x, y, color) : yes_no_box(text.c_str(), x, y, color);
    if (result < 0) {
      EXPECT_EQ(seen.passes, 0);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_GE(seen.rect.left, 0);
    EXPECT_GE(seen.rect.top, 0);
    EXPECT_LE(seen.rect.right, 639);
    EXPECT_LE(seen.rect.bottom, 479);
    EXPECT_EQ(win_find(seen.window), nullptr);
  }
}

} // namespace
