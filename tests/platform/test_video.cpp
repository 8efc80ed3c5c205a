/*
 * Tests the video layer against a fake device, with the fake reset before and after each test.
 * Each test sets the fake's results (window, display, lock, restore) to steer the code, calls the
 * video functions, then checks what the fake recorded: display size, palette bytes, surface
 * pixels, unlocked rectangles, and restore and close counts. Mode numbers are checked through a
 * parameter table. Blit tests copy from a seeded random source onto a 320x200 surface and compare
 * every pixel, so a pixel written in the wrong place is caught as well as a missing one.
 */
#include "platform/app.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using test_support::fake;

namespace {

class Video : public ::testing::Test {
protected:
  // Resetting on both sides keeps one test's fake results and recorded state from reaching the
  // next, whichever order the tests run in.
  void SetUp() override { test_support::platform_reset(); }
  void TearDown() override { test_support::platform_reset(); }
};

struct ModeCase {
  int mode;
  int width; // 0: the mode fails
  int height;
};

class VideoModes : public Video, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(VideoModes, OpenTheirSizeOrFail) {
  const ModeCase& c = GetParam();
  // video_mode returns something callable for the mode number, and the call gives the result: 0
  // when a display opens, -1 when it does not.
  const int result = video_mode(c.mode)();
  if (c.width == 0) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(fake.display_width, 0) << "no display opened";
  } else {
    ASSERT_EQ(result, 0);
    EXPECT_EQ(fake.display_width, c.width);
    EXPECT_EQ(fake.display_height, c.height);
    // The screen rectangle is inclusive, so mode 1 (640x480) gives right 639 and bottom 479.
    EXPECT_EQ(screen_rect().right, c.width - 1);
    EXPECT_EQ(screen_rect().bottom, c.height - 1);
    EXPECT_EQ(screen_rect().left, 0);
    EXPECT_EQ(screen_rect().top, 0);
  }
}

// Modes 0, 1, 3, 5, 7, 9 and 11 open a display; the even modes from 2 to 10 fail, as do the
// out-of-range -1 and 12.
INSTANTIATE_TEST_SUITE_P(Table, VideoModes,
                         ::testing::Values(ModeCase{0, 320, 200}, ModeCase{1, 640, 480}, ModeCase{2, 0, 0},
                                           ModeCase{3, 320, 400}, ModeCase{4, 0, 0}, ModeCase{5, 640, 400},
                                           ModeCase{6, 0, 0}, ModeCase{7, 800, 600}, ModeCase{8, 0, 0},
                                           ModeCase{9, 1024, 768}, ModeCase{10, 0, 0},
                                           ModeCase{11, 1280, 1024}, ModeCase{-1, 0, 0}, ModeCase{12, 0, 0}));

// The failures are checked one after another: the window fails, then the display fails, then a
// 16-bit depth is refused although window and display succeed.
TEST_F(Video, InitFailsWithoutWindowOrDisplayOrWithOtherDepths) {
  fake.window_result = -1;
  EXPECT_EQ(video_init(640, 480, 8), -1);
  EXPECT_EQ(fake.display_width, 0);
  fake.window_result = 0;
  fake.display_result = -1;
  EXPECT_EQ(video_init(640, 480, 8), -1);
  fake.display_result = 0;
  EXPECT_EQ(video_init(640, 480, 16), -1);
  EXPECT_EQ(fake.display_width, 0);
}

TEST_F(Video, StartsWithAGreyRamp) {
  ASSERT_EQ(video_init(640, 480, 8), 0);
  // 768 bytes is 256 entries of three components each.
  ASSERT_EQ(fake.palette.size(), 768u);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(fake.palette[3 * i + c], i) << "entry " << i;
  }
}

TEST_F(Video, PaletteComponentsAreTimesFour) {
  ASSERT_EQ(video_init(640, 480, 8), 0);
  std::vector<std::uint8_t> palette(768);
  // The fixed seed gives the same palette on every run.
  std::mt19937 random(5);
  for (auto& component : palette)
    component = static_cast<std::uint8_t>(random() % 64);
  // Entry 5 is set to (63, 0, 0) so the top value is checked explicitly: 63 * 4 = 252.
  palette[15] = 63;
  palette[16] = 0;
  palette[17] = 0;
  video_set_palette(palette.data());
  EXPECT_EQ(fake.palette[15], 252);
  EXPECT_EQ(fake.palette[16], 0);
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(fake.palette[i], palette[i] * 4) << i;
    // video_palette returns the components as given, before they are multiplied by four.
    ASSERT_EQ(video_palette()[i], palette[i]) << "kept for the screen dump";
  }
}

TEST_F(Video, PaletteWithoutDisplayIsIgnored) {
  std::vector<std::uint8_t> palette(768, 9);
  // With no video_init there is no display, so the fake's palette must stay empty.
  video_set_palette(palette.data());
  EXPECT_TRUE(fake.palette.empty());
}

TEST_F(Video, ExitTwiceOrBeforeInitIsHarmless) {
  video_exit();
  EXPECT_EQ(fake.display_closes, 0);
  ASSERT_EQ(video_init(640, 480, 8), 0);
  video_exit();
  video_exit();
  // Only the first exit after an init closes the display; exit before init and a second exit close
  // nothing.
  EXPECT_EQ(fake.display_closes, 1);
}

// A 64 x 40 buffer of random pixels.
struct Source {
  static constexpr int width = 64, height = 40;
  std::vector<std::uint8_t> pixels;
  Source() : pixels(width * height) {
    std::mt19937 random(11);
    for (auto& p : pixels)
      p = static_cast<std::uint8_t>(1 + random() % 255);
  }
};

TEST_F(Video, ScreenBlitCopiesTheRectangleToItsPlace) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  const Source source;
  // Copies a 30x20 block from source position (5, 7) to screen position (101, 53).
  screen_blit(source.pixels.data(), Source::width, Source::height, 5, 7, 30, 20, 101, 53);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 101 && x < 131 && y >= 53 && y < 73;
      // Screen (101, 53) takes source (5, 7); screen (130, 72) takes source (34, 26).
      const std::uint8_t expected = inside ? source.pixels[(y - 53 + 7) * Source::width + (x - 101 + 5)] : 0;
      ASSERT_EQ(fake.surface[y * 320 + x], expected) << x << "," << y;
    }
  }
  // One unlock per blit, with the inclusive rectangle it touched: columns 101..130, rows 53..72.
  ASSERT_EQ(fake.unlocked.size(), 1u);
  EXPECT_EQ(fake.unlocked[0].left, 101);
  EXPECT_EQ(fake.unlocked[0].top, 53);
  EXPECT_EQ(fake.unlocked[0].right, 130);
  EXPECT_EQ(fake.unlocked[0].bottom, 72);
  // After init, cursor_blit points to screen_blit and no transparent cursor copy is set.
  EXPECT_EQ(cursor_blit, screen_blit);
  EXPECT_EQ(cursor_blit_transparent, nullptr);
}

TEST_F(Video, ScreenBlitKeepsToTheScreen) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  const Source source;
  // A 10x10 block from (4, 6) placed at (-3, 195) loses three columns on the left and every row
  // below 199, so source columns 7..13 and rows 6..10 land at x 0..6, y 195..199.
  screen_blit(source.pixels.data(), Source::width, Source::height, 4, 6, 10, 10, -3, 195);
  // Placed at (315, -8), the top eight rows and the right five columns fall off, leaving source
  // columns 0..4 and rows 8..9 at x 315..319, y 0..1.
  screen_blit(source.pixels.data(), Source::width, Source::height, 0, 0, 10, 10, 315, -8);
  // Starting at x 320, the whole block is off the screen.
  screen_blit(source.pixels.data(), Source::width, Source::height, 0, 0, 10, 10, 320, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      std::uint8_t expected = 0;
      if (x < 7 && y >= 195) // the first copy's columns 3..9, rows 0..4
        expected = source.pixels[(6 + y - 195) * Source::width + 4 + 3 + x];
      if (x >= 315 && y < 2) // the second copy's columns 0..4, rows 8..9
        expected = source.pixels[(8 + y) * Source::width + x - 315];
      ASSERT_EQ(fake.surface[y * 320 + x], expected) << x << "," << y;
    }
  }
  EXPECT_EQ(fake.unlocked.size(), 2u) << "nothing of the third copy lands on the screen";
}

int count_nonzero(const std::vector<std::uint8_t>& surface) {
  int n = 0;
  for (std::uint8_t p : surface)
    n += p != 0;
  return n;
}

TEST_F(Video, ScreenBlitWhileInactiveLeavesTheScreenAlone) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  const Source source;
  // With the app inactive, a blit must neither draw nor unlock.
  app_set_active(0);
  screen_blit(source.pixels.data(), Source::width, Source::height, 0, 0, 10, 10, 0, 0);
  EXPECT_EQ(count_nonzero(fake.surface), 0);
  EXPECT_TRUE(fake.unlocked.empty());
}

TEST_F(Video, LostSurfaceIsRestoredAndTheCopyRetried) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  const Source source;
  // The first lock reports the surface lost; the test expects one restore and then the full 10x10
  // copy, 100 pixels.
  fake.lock_results = {SurfaceLock::lost};
  screen_blit(source.pixels.data(), Source::width, Source::height, 0, 0, 10, 10, 0, 0);
  EXPECT_EQ(fake.restores, 1);
  EXPECT_EQ(count_nonzero(fake.surface), 100);
}

TEST_F(Video, FailedRestoreOrLockDrawsNothing) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  const Source source;
  // First blit: lost, and the restore fails. Second blit: the lock itself fails, which must not
  // lead to a restore, so the count stays at one.
  fake.lock_results = {SurfaceLock::lost};
  fake.restore_result = -1;
  screen_blit(source.pixels.data(), Source::width, Source::height, 0, 0, 10, 10, 0, 0);
  fake.lock_results = {SurfaceLock::failed};
  screen_blit(source.pixels.data(), Source::width, Source::height, 0, 0, 10, 10, 0, 0);
  EXPECT_EQ(count_nonzero(fake.surface), 0);
  EXPECT_EQ(fake.restores, 1);
}

TEST_F(Video, ASurfaceThatStaysLostDoesNotHoldTheProgram) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  const Source source;
  // A thousand lost results in a row; fewer than ten restores shows the retries stop well before
  // the results run out.
  fake.lock_results.assign(1000, SurfaceLock::lost);
  screen_blit(source.pixels.data(), Source::width, Source::height, 0, 0, 10, 10, 0, 0);
  EXPECT_LT(fake.restores, 10);
  EXPECT_EQ(count_nonzero(fake.surface), 0);
}

} // namespace
