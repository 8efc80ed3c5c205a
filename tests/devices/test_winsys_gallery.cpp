// The gallery page of winsys_demo end to end: a script chooses a list
// item (the status bar follows it), types into the edit box and opens the question box; the
// screenshots show each control's reaction (checked at chosen pixels
// against the demo's palette: a colour cube of steps of 51, then greys),
// and the real display under Xvfb shows the same pixels.

#include <gtest/gtest.h>

#include <string>

#include "support_run.h"
#include "support_screens.h"

namespace {

using devices_test::at;
using devices_test::expect_same_pixels;
using devices_test::load;
using devices_test::program;
using devices_test::run_in;
using devices_test::TempDir;
using devices_test::write_file;
using devices_test::XVFB_RUN;

constexpr std::uint32_t cube(int r, int g, int b) {
  auto level = [](int v) { return static_cast<std::uint32_t>((v * 51 >> 2) * 4); };
  return level(r) << 16 | level(g) << 8 | level(b);
}
constexpr std::uint32_t WHITE = cube(5, 5, 5), YELLOW = cube(5, 5, 0);

// The list's rows (x 340..479) and the edit field (x 346..613, y 306..321).
constexpr int LIST_X0 = 340, LIST_X1 = 479, ROW_H = 18, FIRST_ROW_Y = 57;
constexpr int BOX_X = 150, BOX_Y = 200;

// Choose the third list item (held long enough for the list, which polls
// the mouse every 33 ms, also on the wall clock of the display), type into the edit box, open the question
// box (shot), answer yes (shot).
const char* const script = "wait 50\n"
                           "shot before.png\n"
                           "move 380 100\nwait 60\npress\nwait 300\nrelease\nwait 60\n"
                           "type Hello\nwait 20\n"
                           "move 236 260\nwait 20\npress\nwait 20\nrelease\nwait 50\n"
                           "shot question.png\n"
                           "key y\nwait 50\n"
                           "shot answered.png\n"
                           "key Escape\n";

// The box's outline is the palette's nearest entry to black, which in this
// palette may be the first step of the grey ramp.
bool near_black(std::uint32_t c) {
  return (c >> 16 & 0xFF) <= 8 && (c >> 8 & 0xFF) <= 8 && (c & 0xFF) <= 8;
}

int count(const PngImage& image, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      n += at(image, x, y) == colour;
  return n;
}

int row_ink(const PngImage& image, int row, std::uint32_t colour) {
  const int top = FIRST_ROW_Y + row * ROW_H;
  return count(image, LIST_X0, top, LIST_X1, top + ROW_H - 1, colour);
}

TEST(WinsysGallery, EachControlAnswersTheScript) {
  TempDir dir("winsys_gallery");
  write_file(dir.path() / "run.script", script);
  const auto run = run_in(dir.path(), program("winsys_demo") + " -gallery -script=run.script");
  ASSERT_EQ(run.status, 0) << run.output;
  const PngImage before = load(dir.path() / "before.png");
  const PngImage question = load(dir.path() / "question.png");
  const PngImage answered = load(dir.path() / "answered.png");
  ASSERT_EQ(before.width, 640);
  ASSERT_EQ(answered.height, 480);
  // The list: nothing selected at first, then the third item is drawn in
  // the selection colour and the first is not.
  EXPECT_EQ(count(before, LIST_X0, FIRST_ROW_Y, LIST_X1, 255, YELLOW), 0);
  EXPECT_GT(row_ink(answered, 2, YELLOW), 20);
  EXPECT_EQ(row_ink(answered, 0, YELLOW), 0);
  EXPECT_GT(row_ink(answered, 0, WHITE), 20);
  // The edit box: the typed word adds white text to the field.
  EXPECT_GT(count(answered, 346, 306, 613, 321, WHITE), count(before, 346, 306, 613, 321, WHITE) + 20);
  // The status bar (200 x 16 at (344, 376), a grey outline): empty at
  // first, then filled for 3 of the list's 24 items: 25 columns.
  const std::uint32_t empty = cube(0, 0, 1), full = cube(1, 4, 1);
  EXPECT_EQ(count(before, 345, 384, 542, 384, empty), 198);
  EXPECT_EQ(count(answered, 344, 384, 543, 384, full), 24) << "columns 1..24; column 0 is the outline";
  EXPECT_EQ(at(answered, 344 + 24, 384), full);
  EXPECT_EQ(at(answered, 344 + 25, 384), empty);
  // The question box: its black outline down the left edge, the screen
  // beside it unchanged; gone again after the answer.
  for (int y = BOX_Y; y < BOX_Y + 40; ++y)
    EXPECT_TRUE(near_black(at(question, BOX_X, y))) << y;
  EXPECT_EQ(at(question, BOX_X - 1, BOX_Y + 10), at(before, BOX_X - 1, BOX_Y + 10));
  EXPECT_EQ(at(before, BOX_X, BOX_Y + 10), at(answered, BOX_X, BOX_Y + 10));
  EXPECT_FALSE(near_black(at(answered, BOX_X, BOX_Y + 10)));
  // The value display of the answer: "-1" before, "1" after: the minus
  // sign's pixels at the display's place are white only before.
  EXPECT_NE(count(before, 110, 328, 140, 344, WHITE), count(answered, 110, 328, 140, 344, WHITE));
}

TEST(WinsysGalleryOnXvfb, TheRealWindowShowsTheHeadlessPixels) {
  if (!devices_test::on_path("xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the real-window test cannot run";
  }
  TempDir dir("winsys_gallery_xvfb");
  write_file(dir.path() / "run.script", script);
  auto run = run_in(dir.path(), program("winsys_demo") + " -gallery -script=run.script");
  ASSERT_EQ(run.status, 0) << run.output;
  std::filesystem::rename(dir.path() / "question.png", dir.path() / "head.png");
  run =
      run_in(dir.path(), XVFB_RUN + program("winsys_demo") + " -gallery -script=run.script -display -window");
  ASSERT_EQ(run.status, 0) << run.output;
  // The edit box's cursor blinks on the clock, which runs in virtual time
  // headless and on the wall clock on the display: its field (and the
  // one-pixel reach of the cursor past it) is left out.
  expect_same_pixels(dir.path() / "head.png", dir.path() / "question.png",
                     [](int x, int y) { return x >= 345 && x <= 614 && y >= 305 && y <= 323; });
}

} // namespace
