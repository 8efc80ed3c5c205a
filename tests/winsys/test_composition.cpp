// Composition checked pixel by pixel against the painter's algorithm: a
// model of the stack (its own copy of every window's pixels, its own
// z-order rules) is painted bottom to top and compared with the headless
// display after every operation, for random stacks, moves, hides, shows
// and deletes, with and without the composition buffer, with transparent
// windows and the cursor. A counting blitter checks that a refresh writes
// every screen pixel exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/mousemgr.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "winsys/support_winsys.h"
#include "winsys/window_manager.h"

namespace {

using winsys_test::compare_frames;
using winsys_test::ModelWindow;
using winsys_test::paint_reference;
using winsys_test::SCREEN_H;
using winsys_test::screen_pixels;
using winsys_test::SCREEN_W;
using winsys_test::Session;
using winsys_test::WriteCounter;

// The screen position win_move gives a window of this size asked to go to
// (x, y): kept on the screen, flush with an edge it would pass.
// Aligned windows go to the nearest multiple of 4 (halves up, then down
// at the right edge).
Rect placed(int x, int y, int w, int h, bool align) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (align)
    x += 2;
  if (x + w - 1 > SCREEN_W - 1)
    x = SCREEN_W - w;
  if (y + h - 1 > SCREEN_H - 1)
    y = SCREEN_H - h;
  if (align)
    x -= x % 4;
  return {x, y, x + w - 1, y + h - 1};
}

class Composer {
public:
  Composer(std::uint32_t seed, bool keyed) : rng_(seed), keyed_(keyed) {}

  std::vector<ModelWindow> stack; // slot 1 upward
  std::uint8_t background = 0;

  int random(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // New pixels for a window: noise over 1..255, and for a transparent one
  // holes of index 0 (a band and a checkerboard) to see through.
  void repaint(ModelWindow& w) {
    const int width = w.rect.right - w.rect.left + 1, height = w.rect.bottom - w.rect.top + 1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t p = static_cast<std::uint8_t>(random(1, 255));
        if (w.transparent && (y % 16 < 6 || (x / 5 + y / 5) % 2 == 0))
          p = 0;
        w.pixels[static_cast<std::size_t>(y * width + x)] = p;
      }
    }
    std::uint8_t* buffer = win_get_buffer(w.id);
    ASSERT_NE(buffer, nullptr);
    std::copy(w.pixels.begin(), w.pixels.end(), buffer);
  }

  std::size_t index_of(int id) const {
    for (std::size_t i = 0; i < stack.size(); ++i)
      if (stack[i].id == id)
        return i;
    ADD_FAILURE() << "window " << id << " is not in the model";
    return 0;
  }

  void create() {
    ModelWindow w;
    const int width = random(1, 420), height = random(1, 300);
    w.on_top = random(0, 5) == 0;
    w.transparent = random(0, 3) == 0;
    w.hidden = random(0, 6) == 0;
    const unsigned flags =
        (w.on_top ? WIN_ON_TOP : 0u) | (w.transparent ? WIN_TRANSPARENT : 0u) | (w.hidden ? WIN_HIDDEN : 0u);
    const int x = random(-60, 660), y = random(-60, 500);
    w.id = win_create(x, y, width, height, random(0, 255), flags);
    if (stack.size() == WIN_MAX_WINDOWS - 1) {
      EXPECT_EQ(w.id, -1);
      return;
    }
    ASSERT_GT(w.id, 0);
    w.rect = placed(x, y, width, height, w.align);
    Rect got{};
    ASSERT_EQ(win_get_rect(w.id, &got), 0);
    EXPECT_EQ(got.left, w.rect.left);
    EXPECT_EQ(got.top, w.rect.top);
    w.pixels.resize(static_cast<std::size_t>(width * height));
    repaint(w);
    // Below the run of WIN_ON_TOP windows at the top unless it is one.
    std::size_t at = stack.size();
    if (!w.on_top)
      while (at > 0 && stack[at - 1].on_top)
        --at;
    stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(at), w);
    win_redraw(w.id);
  }

  void remove(std::size_t i) {
    const int id = stack[i].id;
    stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
    win_delete(id);
    EXPECT_EQ(win_find(id), nullptr);
  }

  void move(std::size_t i) {
    ModelWindow& w = stack[i];
    const int width = w.rect.right - w.rect.left + 1, height = w.rect.bottom - w.rect.top + 1;
    // Small steps, as a drag makes, and jumps.
    int x = w.rect.left + random(-8, 8), y = w.rect.top + random(-8, 8);
    if (random(0, 2) == 0) {
      x = random(-100, 700);
      y = random(-100, 550);
    }
    w.rect = placed(x, y, width, height, w.align);
    win_move(w.id, x, y);
  }

  void hide(std::size_t i) {
    stack[i].hidden = true;
    win_hide(stack[i].id);
  }

  // Shown and raised: up to just below the first WIN_ON_TOP window above it
  // unless it has WIN_ON_TOP itself; a WIN_NO_RAISE window keeps its place.
  void show(std::size_t i) {
    ModelWindow w = stack[i];
    w.hidden = false;
    if (w.no_raise) {
      // Stays in its place; drawn there if it was hidden.
      stack[i].hidden = false;
      win_show(w.id);
      return;
    }
    stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
    std::size_t at = i;
    while (at < stack.size() && (w.on_top || !stack[at].on_top))
      ++at;
    stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(at), w);
    win_show(w.id);
  }

  void redraw(std::size_t i) {
    repaint(stack[i]);
    win_redraw(stack[i].id);
  }

  void move_cursor() { pointer_inject(random(-200, 200), random(-150, 150), 0); }

  void set_background() {
    background = static_cast<std::uint8_t>(random(0, 255));
    win_set_background_color(background);
  }

  // One random operation.
  void step() {
    const int op = stack.empty() ? 0 : random(0, 10);
    const std::size_t i =
        stack.empty() ? 0 : static_cast<std::size_t>(random(0, static_cast<int>(stack.size()) - 1));
    switch (op) {
    case 0:
    case 1:
      create();
      break;
    case 2:
      remove(i);
      break;
    case 3:
    case 4:
      move(i);
      break;
    case 5:
      hide(i);
      break;
    case 6:
    case 7:
      show(i);
      break;
    case 8:
      redraw(i);
      break;
    case 9:
      move_cursor();
      break;
    default:
      set_background();
      break;
    }
  }

  std::string check() const {
    return compare_frames(paint_reference(stack, background, keyed_, true), screen_pixels());
  }

private:
  std::mt19937 rng_;
  bool keyed_;
};

struct Mode {
  const char* name;
  unsigned init_flags;
  bool double_buffering;
};

const Mode MODES[] = {
    {"direct", 0, false},
    {"composition buffer allocated", WIN_INIT_BUFFER, false},
    {"double buffered", WIN_INIT_BUFFER, true},
};

class Composition : public ::testing::TestWithParam<Mode> {};

TEST_P(Composition, RandomOperationsKeepThePaintersPicture) {
  const Mode& mode = GetParam();
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    Session session(mode.init_flags);
    win_set_double_buffering(mode.double_buffering ? 1 : 0);
    Composer composer(seed * 7919u, mode.double_buffering);
    pointer_set_hidden(0);
    pointer_show();
    win_refresh_screen(screen_rect());
    ASSERT_EQ(composer.check(), "") << "empty screen";
    for (int n = 0; n < 4; ++n)
      composer.create();
    for (int op = 0; op < 120; ++op) {
      composer.step();
      const std::string diff = composer.check();
      ASSERT_EQ(diff, "") << mode.name << ", seed " << seed << ", operation " << op << ", "
                          << composer.stack.size() << " windows";
    }
  }
}

TEST_P(Composition, EveryPixelIsWrittenOncePerFullRefresh) {
  const Mode& mode = GetParam();
  Session session(mode.init_flags);
  win_set_double_buffering(mode.double_buffering ? 1 : 0);
  Composer composer(99, mode.double_buffering);
  for (int n = 0; n < 12; ++n)
    composer.create();
  pointer_set_hidden(0);
  pointer_inject(37, -50, 0); // somewhere over the windows
  for (int round = 0; round < 6; ++round) {
    WriteCounter counter;
    win_refresh_screen(screen_rect());
    int wrong = 0;
    for (int y = 0; y < SCREEN_H; ++y)
      for (int x = 0; x < SCREEN_W; ++x)
        if (counter.at(x, y) != 1 && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " written " << counter.at(x, y) << " times";
    EXPECT_EQ(wrong, 0) << mode.name << ", round " << round;
    EXPECT_EQ(counter.outside(), 0);
    ASSERT_EQ(composer.check(), "");
    composer.move(static_cast<std::size_t>(composer.random(0, static_cast<int>(composer.stack.size()) - 1)));
    composer.move_cursor();
  }
}

// Drawing one opaque window writes exactly its visible part once, plus the
// cursor's rectangle once when the cursor overlaps it; nothing else.
TEST(CompositionWrites, RedrawingAWindowWritesOnlyWhatItShows) {
  Session session(0);
  Composer composer(5, false); // without double buffering every window is opaque
  for (int n = 0; n < 10; ++n)
    composer.create();
  pointer_set_hidden(0);
  for (int round = 0; round < 20; ++round) {
    composer.move_cursor();
    const std::size_t i =
        static_cast<std::size_t>(composer.random(0, static_cast<int>(composer.stack.size()) - 1));
    const ModelWindow& target = composer.stack[i];
    // Who is on top at each pixel, by the model.
    std::vector<int> owner(SCREEN_W * SCREEN_H, 0);
    for (const ModelWindow& w : composer.stack) {
      if (w.hidden)
        continue;
      for (int y = w.rect.top; y <= w.rect.bottom; ++y)
        for (int x = w.rect.left; x <= w.rect.right; ++x)
          owner[static_cast<std::size_t>(y * SCREEN_W + x)] = w.id;
    }
    Rect cursor{};
    pointer_rect(&cursor);
    const bool cursor_overlaps = !target.hidden && cursor.left <= target.rect.right &&
                                 cursor.right >= target.rect.left && cursor.top <= target.rect.bottom &&
                                 cursor.bottom >= target.rect.top;
    WriteCounter counter;
    win_redraw(target.id);
    int wrong = 0;
    for (int y = 0; y < SCREEN_H; ++y) {
      for (int x = 0; x < SCREEN_W; ++x) {
        const bool in_cursor = x >= cursor.left && x <= cursor.right && y >= cursor.top && y <= cursor.bottom;
        int expected =
            owner[static_cast<std::size_t>(y * SCREEN_W + x)] == target.id && !target.hidden ? 1 : 0;
        if (in_cursor)
          expected = cursor_overlaps ? 1 : 0;
        if (counter.at(x, y) != expected && ++wrong <= 3)
          ADD_FAILURE() << "round " << round << " pixel " << x << "," << y << " written " << counter.at(x, y)
                        << " times, expected " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(composer.check(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Composition, ::testing::ValuesIn(MODES),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name).find("double") != std::string::npos
                                      ? "DoubleBuffered"
                                  : info.param.init_flags != 0 ? "WithBuffer"
                                                               : "Direct";
                         });

} // namespace
