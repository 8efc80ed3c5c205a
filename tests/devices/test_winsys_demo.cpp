// winsys_demo end to end: one script played headless and on the real
// display under Xvfb gives the same screenshot, and the screenshot shows
// what the gestures must have left (checked at chosen pixels against the
// demo's palette: a colour cube of steps of 51, then greys).

#include <gtest/gtest.h>

#include <string>

#include "support_run.h"
#include "support_screens.h"

namespace {

using devices_test::at;
using devices_test::expect_same_pixels;
using devices_test::load;
using devices_test::program;
using devices_test::read_file;
using devices_test::run_in;
using devices_test::TempDir;
using devices_test::write_file;
using devices_test::XVFB_RUN;

constexpr std::uint32_t rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}
// Cube colours of the demo's palette, as the display shows them (6-bit
// values times 4: 51 -> 12 -> 48).
constexpr std::uint32_t cube(int r, int g, int b) {
  auto level = [](int v) { return (v * 51 >> 2) * 4; };
  return rgb(level(r), level(g), level(b));
}

// Hover and press the plain button, check the toggle, choose "Large",
// press "Cancel", drag the buttons window by (50, 30), rest on the star.
const char* const gestures = "move 170 70\n"
                             "wait 20\n"
                             "press\n"
                             "wait 20\n"
                             "release\n"
                             "wait 20\n"
                             "move 170 110\n"
                             "wait 20\n"
                             "press\n"
                             "wait 20\n"
                             "release\n"
                             "wait 20\n"
                             "move 280 150\n"
                             "wait 20\n"
                             "press\n"
                             "wait 20\n"
                             "release\n"
                             "wait 20\n"
                             "move 210 196\n"
                             "wait 20\n"
                             "press\n"
                             "wait 20\n"
                             "release\n"
                             "wait 20\n"
                             "move 60 250\n"
                             "wait 20\n"
                             "press\n"
                             "wait 20\n"
                             "move 90 270\n"
                             "wait 20\n"
                             "move 110 280\n"
                             "wait 20\n"
                             "release\n"
                             "wait 20\n"
                             "move 480 160\n"
                             "wait 20\n";

TEST(WinsysDemo, GesturesLeaveTheirMarks) {
  TempDir dir("winsys_demo_headless");
  write_file(dir.path() / "run.script", std::string(gestures) + "shot screen.png\nkey Escape\n");
  const auto run = run_in(dir.path(), program("winsys_demo") + " -script=run.script");
  ASSERT_EQ(run.status, 0) << run.output;
  const PngImage image = load(dir.path() / "screen.png");
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // The buttons window moved from (24, 24) to (74, 54): its title strip.
  EXPECT_EQ(at(image, 76, 56), cube(0, 2, 4));
  EXPECT_EQ(at(image, 60, 40), cube(0, 1, 2)) << "the screen where it was";
  // The toggle and "Large" are checked (green face), "Medium" is not.
  EXPECT_EQ(at(image, 74 + 112, 54 + 74), cube(1, 3, 1));
  EXPECT_EQ(at(image, 74 + 210, 54 + 114), cube(1, 3, 1));
  EXPECT_NE(at(image, 74 + 142, 54 + 114), cube(1, 3, 1));
  // The star is lit: the mouse rests on it.
  EXPECT_EQ(at(image, 344 + 138, 40 + 140), cube(5, 5, 0));
}

TEST(WinsysDemo, SameScriptSameBytes) {
  std::string shots[2];
  for (std::string& shot : shots) {
    TempDir dir("winsys_demo_repeat");
    write_file(dir.path() / "run.script", std::string(gestures) + "shot screen.png\nkey Escape\n");
    const auto run = run_in(dir.path(), program("winsys_demo") + " -script=run.script");
    ASSERT_EQ(run.status, 0) << run.output;
    shot = read_file(dir.path() / "screen.png");
  }
  ASSERT_FALSE(shots[0].empty());
  EXPECT_EQ(shots[0], shots[1]);
}

TEST(WinsysDemoOnXvfb, TheRealWindowShowsTheHeadlessPixels) {
  if (!devices_test::on_path("xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the real-window test cannot run";
  }
  TempDir dir("winsys_demo_xvfb");
  write_file(dir.path() / "head.script", std::string(gestures) + "shot head.png\nkey Escape\n");
  write_file(dir.path() / "real.script", std::string(gestures) + "shot real.png\nkey Escape\n");
  auto run = run_in(dir.path(), program("winsys_demo") + " -script=head.script");
  ASSERT_EQ(run.status, 0) << run.output;
  run = run_in(dir.path(), XVFB_RUN + program("winsys_demo") + " -script=real.script -display -window");
  ASSERT_EQ(run.status, 0) << run.output;
  expect_same_pixels(dir.path() / "head.png", dir.path() / "real.png");
}

} // namespace
