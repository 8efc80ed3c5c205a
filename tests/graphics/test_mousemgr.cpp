// The cursor drawn over a window stack: a fake window system composes a
// screen image (the stack) into the cursor's buffer and refreshes screen
// rectangles from it; the expected screen is computed pixel by pixel here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "foundation/config.h"
#include "foundation/debug.h"
#include "foundation/memory.h"
#include "common/temp_prefix.h"
#include "foundation/track_memory.h"
#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "platform/hooks.h"
#include "platform/mouse.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"
#include "support_color.h"

using test_support::fake;

namespace {

// The fake screen is 640 x 480 at one byte a pixel; W and H bound every clip test below.
constexpr int W = 640, H = 480;
// Filled once in SetUp and never changed by the tests, so it stands for the screen with no cursor
// on it.
std::vector<std::uint8_t> g_stack; // what the window system would show

// Fills the cursor layer's width x height buffer with the stack under rect, row by row; pixels off
// the screen read as 0, so with rect.left = -3 the first three columns of each row are 0.
void compose(std::uint8_t* buffer, int width, int height, const Rect& rect) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = rect.left + x, sy = rect.top + y;
      buffer[y * width + x] = sx >= 0 && sx < W && sy >= 0 && sy < H ? g_stack[sy * W + sx] : 0;
    }
  }
}

// As the window system's refresh: the stack's pixels, then the cursor where
// it is shown and overlaps.
void refresh(const Rect& rect) {
  // The rectangle is clipped to the screen first, so screen_blit gets only on-screen pixels, and a
  // rectangle wholly off the screen blits nothing.
  const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int right = std::min(rect.right, W - 1), bottom = std::min(rect.bottom, H - 1);
  if (left <= right && top <= bottom) {
    // Blitting the stack overwrites any cursor pixels in the area, which is why the cursor is
    // drawn again afterwards and not before.
    screen_blit(g_stack.data(), W, H, left, top, right - left + 1, bottom - top + 1, left, top);
  }
  // A zero from pointer_is_hidden means shown; the overlap test gets the unclipped rectangle.
  if (pointer_is_hidden() == 0 && pointer_inside(rect.left, rect.top, rect.right, rect.bottom))
    pointer_show();
}

std::string g_debug;
// Debug sink: appends each message to g_debug so a test can compare the whole text, and returns 0.
int capture(const char* text) {
  g_debug += text;
  return 0;
}

class Cursor : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::platform_reset();
    // A palette where black, the dark grey (8,8,8) and white are distinct
    // entries 0, 1 and 2.
    std::mt19937 random(77);
    auto palette = random_palette8(random);
    const std::uint8_t fixed[9] = {0, 0, 0, 66, 66, 66, 255, 255, 255};
    std::copy(fixed, fixed + 9, palette.begin());
    ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
    ASSERT_EQ(color_table[0], 0);
    // The table is keyed by five bits a channel, value / 8, as r * 1024 + g * 32 + b: 66 / 8 = 8
    // gives 8 * 1024 + 8 * 32 + 8 = 0x2108, and 255 / 8 = 31 in all three channels gives 0x7FFF.
    ASSERT_EQ(color_table[0x2108], 1);
    ASSERT_EQ(color_table[0x7FFF], 2);
    g_stack.resize(W * H);
    // Stack values run from 3 to 252, so they never equal the cursor's indices 0, 1 and 2; a
    // cursor pixel left behind or missing makes the surface differ from expected_screen.
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x)
        g_stack[y * W + x] = static_cast<std::uint8_t>(3 + (x * 7 + y * 13) % 250);
    }
    // Screen refreshes go through refresh above, which puts the cursor back, and the cursor
    // callbacks are the pointer layer's own.
    platform_set_hooks(PlatformHooks{.refresh_screen = refresh,
                                     .cursor_install_default = pointer_install_default,
                                     .cursor_show = pointer_show,
                                     .cursor_release = pointer_release});
    pointer_set_compose(compose);
    ASSERT_EQ(video_init(W, H, 8), 0);
    ASSERT_EQ(pointer_start(), 0);
    // A full refresh copies the whole stack to the fake surface, so each test starts with the
    // surface equal to expected_screen(false).
    refresh(Rect{0, 0, W - 1, H - 1});
    // The sink is set after start-up and g_debug cleared, so messages from SetUp itself never
    // reach a test's comparison.
    dbg_set_sink(capture);
    g_debug.clear();
  }
  void TearDown() override {
    // TearDown undoes SetUp's hooks in reverse order, then resets the platform.
    dbg_set_sink(nullptr);
    pointer_set_compose(nullptr);
    test_support::platform_reset();
  }

  // The stack with the shape's opaque pixels laid over at the cursor's
  // rectangle, where they fall on the screen.
  static std::vector<std::uint8_t> expected_screen(bool with_cursor) {
    std::vector<std::uint8_t> screen = g_stack;
    if (!with_cursor)
      return screen;
    // The shape is laid at the top-left of pointer_rect, stepping s.pitch bytes a row; transparent
    // and off-screen pixels keep the stack's value, which matches a clipped draw at the screen
    // edges.
    const PointerShape s = pointer_shape();
    Rect r{};
    pointer_rect(&r);
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const int p = s.image[y * s.pitch + x];
        const int sx = r.left + x, sy = r.top + y;
        if (p != s.transparent && sx >= 0 && sx < W && sy >= 0 && sy < H)
          screen[sy * W + sx] = static_cast<std::uint8_t>(p);
      }
    }
    return screen;
  }

  // Moves by relative motion: the difference from the current position is injected, so going from
  // (5, 5) to (100, 200) injects (95, 195).
  static void move_hot_spot_to(int x, int y) {
    int px = 0, py = 0;
    pointer_position(&px, &py);
    pointer_inject(x - px, y - py, 0);
  }
};

TEST_F(Cursor, BuiltInCursorIsColouredAndDrawnOverTheStack) {
  // Expected built-in shape: 15 must appear as palette entry 2 (white), 1 as entry 1 (dark grey),
  // and 0 stays the transparent index.
  const std::uint8_t rows[8][8] = {{1, 1, 1, 1, 1, 1, 1, 0},      {1, 15, 15, 15, 15, 15, 1, 0},
                                   {1, 15, 15, 15, 15, 1, 1, 0},  {1, 15, 15, 15, 15, 1, 1, 0},
                                   {1, 15, 15, 15, 15, 15, 1, 1}, {1, 15, 1, 1, 15, 15, 15, 1},
                                   {1, 1, 1, 1, 1, 15, 15, 1},    {0, 0, 0, 0, 1, 1, 1, 1}};
  const PointerShape s = pointer_shape();
  ASSERT_EQ(s.width, 8);
  EXPECT_EQ(s.hot_x, 1);
  EXPECT_EQ(s.hot_y, 1);
  EXPECT_EQ(s.transparent, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int want = rows[y][x] == 15 ? 2 : rows[y][x] == 1 ? 1 : 0;
      EXPECT_EQ(s.image[y * 8 + x], want) << x << "," << y;
    }
  }
  EXPECT_EQ(fake.surface, expected_screen(false)); // hidden after start
  pointer_show();
  EXPECT_EQ(pointer_is_hidden(), 0);
  EXPECT_EQ(fake.surface, expected_screen(true));
  move_hot_spot_to(100, 200);
  EXPECT_EQ(fake.surface, expected_screen(true)); // old place restored, new drawn
  int x = 0, y = 0;
  pointer_position(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  pointer_hide();
  EXPECT_EQ(fake.surface, expected_screen(false));
}

TEST_F(Cursor, AtTheScreenEdgesOnlyOnScreenPixelsAreDrawn) {
  // A 12 x 10 shape, all opaque but a transparent column, hot spot (5, 3).
  std::vector<std::uint8_t> shape(12 * 10, 9);
  // Column 7 gets the transparent index 0, so each drawn row has a hole that expected_screen must
  // also leave.
  for (int y = 0; y < 10; ++y)
    shape[y * 12 + 7] = 0;
  // Arguments as used here: image, width, height, pitch, hot spot x and y, transparent index.
  ASSERT_EQ(pointer_set_image(shape.data(), 12, 10, 12, 5, 3, 0), 0);
  pointer_show();
  // One position on the right edge, the origin, and two beyond the screen: the hot spot must end
  // up clamped inside, and only the shape's on-screen pixels drawn.
  for (const auto& [x, y] :
       {std::pair{W - 1, 100}, std::pair{0, 0}, std::pair{W + 50, H + 50}, std::pair{-30, 7}}) {
    move_hot_spot_to(x, y);
    int hx = 0, hy = 0;
    pointer_position(&hx, &hy);
    EXPECT_TRUE(hx >= 0 && hx < W && hy >= 0 && hy < H) << hx << "," << hy;
    EXPECT_EQ(fake.surface, expected_screen(true)) << x << "," << y;
  }
}

TEST_F(Cursor, ChangingTheShapeWhileShownLeavesNoStaleImage) {
  std::vector<std::uint8_t> big(20 * 20, 5), small(4 * 3, 6);
  // The big shape is shown first, so swapping to the small one must restore the part of the 20 x
  // 20 area the small shape no longer covers.
  ASSERT_EQ(pointer_set_image(big.data(), 20, 20, 20, 0, 0, 0), 0);
  pointer_show();
  move_hot_spot_to(300, 300);
  ASSERT_EQ(pointer_set_image(small.data(), 4, 3, 4, 2, 2, 0), 0);
  EXPECT_EQ(pointer_is_hidden(), 0);
  int x = 0, y = 0;
  pointer_position(&x, &y);
  EXPECT_EQ(x, 300); // the hot spot keeps its place
  EXPECT_EQ(y, 300);
  EXPECT_EQ(fake.surface, expected_screen(true));

  // No memory for a new drawing buffer: -1, the shape stays and is shown.
  lib_set_memory([](std::size_t) -> void* { return nullptr; }, nullptr, nullptr);
  EXPECT_EQ(pointer_set_image(big.data(), 20, 20, 20, 0, 0, 0), -1);
  lib_set_memory(nullptr, nullptr, nullptr);
  // The shape keeps the caller's pointer rather than a copy, so the buffers must stay alive while
  // they are set.
  EXPECT_EQ(pointer_shape().image, small.data());
  EXPECT_EQ(fake.surface, expected_screen(true));
  pointer_hide();
  ASSERT_EQ(pointer_set_image(nullptr, 0, 0, 0, 0, 0, 0), 0); // before the pictures go away
}

// Adds a plain-file archive view and a config, for tests that load the cursor picture named by the
// Startup/Mouse setting.
class CursorImage : public Cursor {
protected:
  void SetUp() override {
    Cursor::SetUp();
    ASSERT_EQ(arc_open(nullptr, "", "C:\\"), 0);
    cfg_init(settings, 4);
  }
  void TearDown() override {
    cfg_free(settings);
    arc_close_all();
    Cursor::TearDown();
  }
  // A version-5 PCX of width x height, pixels as given (runs of one for
  // values with both top bits set).
  void write_pcx(const char* name, int width, int height, const std::vector<std::uint8_t>& pixels) {
    // A 128-byte zero header with manufacturer 10, version 5, encoding 1 and 8 bits a pixel; only
    // the low bytes of xmax, ymax and bytes per line are set, so width and height must stay below
    // 256.
    std::string file(128, '\0');
    file[0] = 10;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[8] = static_cast<char>(width - 1);
    file[10] = static_cast<char>(height - 1);
    file[65] = 1;
    file[66] = static_cast<char>(width);
    for (const std::uint8_t p : pixels) {
      // A byte with both top bits set would be read as a run count, so such values go as a run of
      // one, 0xC1 then the value.
      if ((p & 0xC0) == 0xC0)
        file += static_cast<char>(0xC1);
      file += static_cast<char>(p);
    }
    // Marker 0x0C, then a 768-byte palette with 0x10 in every byte.
    file += '\x0C';
    file += std::string(768, '\x10');
    machine.write(name, file);
  }
  test_support::TempPrefix machine;
  Config settings{};
};

TEST_F(CursorImage, HotSpotIsTheFirstNonZeroPixel) {
  // (5, 3) is the first non-zero pixel in row-major order; (1, 10) lies further left but in a
  // later row, and 200 goes through the run-of-one encoding.
  std::vector<std::uint8_t> pixels(32 * 32, 0);
  pixels[3 * 32 + 5] = 200;
  pixels[3 * 32 + 6] = 7;
  pixels[10 * 32 + 1] = 8;
  write_pcx("cur.pcx", 32, 32, pixels);
  cfg_set_text(settings, "Startup", "Mouse", "cur.pcx");
  // The tracked total before loading must come back after unloading, so every allocation of the
  // load is released by pointer_image_unload.
  const int before = track_get_total();
  pointer_image_load(&settings);
  EXPECT_EQ(g_debug, "Loading mouse graphic, cur.pcx...(hot spot x: 5, y: 3)\n");
  const PointerShape s = pointer_shape();
  EXPECT_EQ(s.width, 32);
  EXPECT_EQ(s.hot_x, 5);
  EXPECT_EQ(s.hot_y, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(s.image, s.image + 32 * 32), pixels);
  EXPECT_EQ(pointer_is_hidden(), 0);
  EXPECT_EQ(fake.surface, expected_screen(true));
  // Unloading returns 1, hides the cursor and restores the 8-wide built-in shape.
  EXPECT_EQ(pointer_image_unload(), 1);
  EXPECT_EQ(pointer_is_hidden(), 1);
  EXPECT_EQ(pointer_shape().width, 8);
  EXPECT_EQ(track_get_total(), before);
  EXPECT_EQ(fake.surface, expected_screen(false));
}

TEST_F(CursorImage, BlankImageLoadsWithItsHotSpotBelowAndDrawsNothing) {
  // An all-zero picture has no non-zero pixel: the reported hot spot is x 0 and y 4, the picture's
  // height, and every pixel is the transparent index.
  write_pcx("blank.pcx", 6, 4, std::vector<std::uint8_t>(24, 0));
  cfg_set_text(settings, "Startup", "Mouse", "blank.pcx");
  pointer_image_load(&settings);
  EXPECT_EQ(g_debug, "Loading mouse graphic, blank.pcx...(hot spot x: 0, y: 4)\n");
  EXPECT_EQ(pointer_shape().hot_y, 4);
  EXPECT_EQ(fake.surface, expected_screen(false));
  pointer_image_unload();
}

TEST_F(CursorImage, WithoutAnImageTheArrowIsUsed) {
  const std::uint8_t arrow[15][9] = {{1, 0, 0, 0, 0, 0, 0, 0, 0},
                                     {1, 1, 0, 0, 0, 0, 0, 0, 0},
                                     {1, 255, 1, 0, 0, 0, 0, 0, 0},
                                     {1, 255, 255, 1, 0, 0, 0, 0, 0},
                                     {1, 255, 255, 255, 1, 0, 0, 0, 0},
                                     {1, 255, 255, 255, 255, 1, 0, 0, 0},
                                     {1, 255, 255, 255, 255, 255, 1, 0, 0},
                                     {1, 255, 255, 255, 255, 255, 255, 1, 0},
                                     {1, 255, 255, 255, 255, 1, 1, 1, 1},
                                     {1, 255, 1, 255, 255, 1, 0, 0, 0},
                                     {1, 1, 0, 1, 255, 255, 1, 0, 0},
                                     {1, 0, 0, 1, 255, 255, 1, 0, 0},
                                     {0, 0, 0, 0, 1, 255, 255, 1, 0},
                                     {0, 0, 0, 0, 1, 255, 255, 1, 0},
                                     {0, 0, 0, 0, 0, 1, 1, 0, 0}};
  // An empty name, a file that does not exist and no config at all each fall back to the arrow;
  // for null the message shows an empty name.
  for (const char* value : std::initializer_list<const char*>{"", "missing.pcx", nullptr}) {
    g_debug.clear();
    if (value != nullptr)
      cfg_set_text(settings, "Startup", "Mouse", value);
    pointer_image_load(value != nullptr ? &settings : nullptr);
    EXPECT_EQ(g_debug, std::string("Loading mouse graphic, ") + (value != nullptr ? value : "") +
                           "...(using default cursor)\n");
    const PointerShape s = pointer_shape();
    ASSERT_EQ(s.width, 9);
    ASSERT_EQ(s.height, 15);
    EXPECT_EQ(s.hot_x, 0);
    EXPECT_EQ(s.hot_y, 0);
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 9; ++x) {
        // Both 1 (outline) and 0 must come out as index 0, and 255 (fill) as index 2, white.
        const int want = arrow[y][x] == 1 ? 0 : arrow[y][x] == 255 ? 2 : 0;
        EXPECT_EQ(s.image[y * 9 + x], want) << x << "," << y;
      }
    }
    // Black outline pixels equal the transparent index 0 and are not drawn;
    // the white fill is.
    EXPECT_EQ(fake.surface, expected_screen(true));
    // Unloaded each round so the next value starts with no picture loaded.
    pointer_image_unload();
  }
}

} // namespace
