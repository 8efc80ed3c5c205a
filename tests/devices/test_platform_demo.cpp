// platform_demo end to end: headless runs from a script, the bad-input
// paths, and the real display under Xvfb showing the same pixels as the
// headless run of the same input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The demo's palette, from its description: a 6 x 6 x 6 cube of 6-bit
// levels v * 63 / 5, then 40 greys (i - 216) * 63 / 39, shown as 6-bit * 4.
std::uint32_t colour(int i) {
  int r = 0, g = 0, b = 0;
  if (i < 216) {
    r = i / 36 * 63 / 5;
    g = i / 6 % 6 * 63 / 5;
    b = i % 6 * 63 / 5;
  } else {
    r = g = b = (i - 216) * 63 / 39;
  }
  return static_cast<std::uint32_t>(r * 4) << 16 | static_cast<std::uint32_t>(g * 4) << 8 |
         static_cast<std::uint32_t>(b * 4);
}
constexpr int red = 180, green = 30, blue = 5, white = 215, black = 0;

const char* const input_script = "# keys, then the mouse\n"
                                 "type Hi!\n"
                                 "key Alt+X\n"
                                 "key F12\n"
                                 "key Up\n"
                                 "click 100 300\n"
                                 "press right\n"
                                 "release right\n"
                                 "move 500 100\n";

TEST(PlatformDemo, HeadlessRunEchoesEveryKeyAndButton) {
  TempDir dir("demo_headless");
  write_file(dir.path() / "run.script", std::string(input_script) + "shot screen.png\nkey Escape\n");
  const auto run = run_in(dir.path(), program("platform_demo") + " -script=run.script");
  ASSERT_EQ(run.status, 0) << run.output;
  const PngImage image = load(dir.path() / "screen.png");
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // Every code of input_get in order: "H", "i", "!", Alt+X (301), F12
  // (390), Up (328) as their low byte with white for the extended ones;
  // then the buttons: left down, up, right down, up.
  const std::vector<std::pair<int, int>> squares = {
      {'H', black},        {'i', black},        {'!', black},  {301 & 0xFF, white},
      {390 & 0xFF, white}, {328 & 0xFF, white}, {red, red},    {green, black},
      {blue, blue},        {green, black},      {black, black}};
  for (std::size_t k = 0; k < squares.size(); ++k) {
    const int x = 8 + static_cast<int>(k) * 24;
    EXPECT_EQ(at(image, x + 4, 225), colour(squares[k].first)) << "square " << k;
    EXPECT_EQ(at(image, x + 14, 225), colour(squares[k].second)) << "square " << k;
  }
  // The pointer's cross at (500, 100) over the band of greys.
  for (const auto& [x, y] : {std::pair{500, 100}, {496, 100}, {504, 100}, {500, 96}, {500, 104}}) {
    EXPECT_EQ(at(image, x, y), colour(white)) << x << "," << y;
  }
  EXPECT_EQ(at(image, 505, 100), colour(216 + (505 - 216) * 40 / 416));
  // The palette grid: entry 77 in row 4, column 13.
  EXPECT_EQ(at(image, 8 + 13 * 12 + 5, 8 + 4 * 12 + 5), colour(77));
}

TEST(PlatformDemo, SameScriptSameBytes) {
  // The shot, and the screen dump that Alt+C writes.
  std::string shots[2];
  std::string dumps[2];
  for (int i = 0; i < 2; ++i) {
    TempDir dir("demo_repeat");
    write_file(dir.path() / "run.script",
               std::string(input_script) +
                   "key Alt+C\nhold a\nwait 700\nrelease a\nshot screen.png\nkey Escape\n");
    const auto run = run_in(dir.path(), program("platform_demo") + " -script=run.script");
    ASSERT_EQ(run.status, 0) << run.output;
    shots[i] = read_file(dir.path() / "screen.png");
    dumps[i] = read_file(dir.path() / "scr00000.bmp");
  }
  ASSERT_FALSE(shots[0].empty());
  EXPECT_EQ(shots[0], shots[1]);
  EXPECT_EQ(dumps[0].size(), 640u * 480u + 1078u);
  EXPECT_EQ(dumps[0], dumps[1]);
}

TEST(PlatformDemo, LosingTheScreenAndGettingItBackRepaintsIt) {
  TempDir dir("demo_focus");
  write_file(dir.path() / "run.script", std::string(input_script) +
                                            "shot before.png\ndeactivate\nkey b\nshot away.png\n"
                                            "activate\nshot after.png\nkey Escape\n");
  const auto run = run_in(dir.path(), program("platform_demo") + " -script=run.script");
  ASSERT_EQ(run.status, 0) << run.output;
  const PngImage before = load(dir.path() / "before.png");
  const PngImage away = load(dir.path() / "away.png");
  const PngImage after = load(dir.path() / "after.png");
  // While another program had the screen nothing was drawn on it, and the
  // key pressed then was lost.
  for (std::uint32_t pixel : away.pixels) {
    ASSERT_EQ(pixel, 0u);
  }
  EXPECT_EQ(after.pixels, before.pixels);
}

TEST(PlatformDemo, AnIdleRunEndsWithStatusThree) {
  TempDir dir("demo_idle");
  write_file(dir.path() / "run.script", "key a\n");
  auto run = run_in(dir.path(), program("platform_demo") + " -script=run.script -idle=250");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.output.find("run.script: the script has ended and no input came for 250 ms"),
            std::string::npos)
      << run.output;
  // The default is a minute of virtual time, which takes no minute.
  run = run_in(dir.path(), program("platform_demo") + " -script=run.script");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.output.find("no input came for 60000 ms"), std::string::npos) << run.output;
}

struct BadInput {
  const char* script; // nullptr: no script file
  const char* options;
  const char* message;
};

TEST(PlatformDemo, BadInputEndsWithStatusOneAndWritesNothing) {
  const BadInput cases[] = {
      {nullptr, "-script=missing.script", "missing.script: the script file cannot be opened (No such file"},
      {"shot early.png\nmove 1\n", "-script=run.script", "run.script:2: move needs two whole numbers"},
      {"shot early.png\nkey Enter\n", "-script=run.script", "run.script:2: unknown key name \"Enter\""},
      {"shot early.png\n", "-script=run.script -idle=0", "-idle= needs a number of milliseconds"},
      {"shot early.png\n", "-script=run.script -display -window -scale=9", "-scale= needs a whole number"},
  };
  for (const BadInput& c : cases) {
    TempDir dir("demo_bad");
    if (c.script) {
      write_file(dir.path() / "run.script", c.script);
    }
    const auto run = run_in(dir.path(), program("platform_demo") + " " + c.options);
    EXPECT_EQ(run.status, 1) << c.options;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      files += entry.path().filename() != "run.script";
    }
    EXPECT_EQ(files, 0u) << c.options;
  }
}

TEST(PlatformDemo, NoDisplayServerIsNamed) {
  TempDir dir("demo_nodisplay");
  const auto run = run_in(dir.path(), "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 " +
                                          program("platform_demo") + " -window");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the display cannot be opened"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("DISPLAY is not set"), std::string::npos) << run.output;
}

TEST(PlatformDemoOnXvfb, ScriptOnTheRealWindowShowsTheHeadlessPixels) {
  if (!devices_test::on_path("xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the real-window test cannot run";
  }
  TempDir dir("demo_xvfb");
  write_file(dir.path() / "head.script", std::string(input_script) + "shot head.png\nkey Escape\n");
  write_file(dir.path() / "real.script", std::string(input_script) + "shot real.png\nkey Escape\n");
  auto run = run_in(dir.path(), program("platform_demo") + " -script=head.script");
  ASSERT_EQ(run.status, 0) << run.output;
  run = run_in(dir.path(), XVFB_RUN + program("platform_demo") + " -script=real.script -display -window");
  ASSERT_EQ(run.status, 0) << run.output;
  expect_same_pixels(dir.path() / "head.png", dir.path() / "real.png");
}

TEST(PlatformDemoOnXvfb, FullScreenScalesTheImageToFourByThreeInTheMiddle) {
  if (!devices_test::on_path("xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the real-window test cannot run";
  }
  TempDir dir("demo_fullscreen");
  write_file(dir.path() / "head.script", std::string(input_script) + "shot head.png\nkey Escape\n");
  write_file(dir.path() / "real.script", std::string(input_script) + "shot real.png\nkey Escape\n");
  auto run = run_in(dir.path(), program("platform_demo") + " -script=head.script");
  ASSERT_EQ(run.status, 0) << run.output;
  // A 16:9 display: the image becomes 960 x 720, 160 pixels from the left.
  const std::string wide =
      "env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s '-screen 0 1280x720x24' ";
  run = run_in(dir.path(), wide + program("platform_demo") + " -script=real.script -display");
  ASSERT_EQ(run.status, 0) << run.output;
  const PngImage head = load(dir.path() / "head.png");
  const PngImage real = load(dir.path() / "real.png");
  ASSERT_EQ(real.width, 960);
  ASSERT_EQ(real.height, 720);
  // Each shown pixel is the source pixel under its centre (nearest, 1.5 x);
  // a centre that falls on the edge between two source pixels may take
  // either.
  auto candidates = [](int d) {
    const int s = (2 * d + 1) / 3;
    return (2 * d + 1) % 3 == 0 && s > 0 ? std::pair{s - 1, s} : std::pair{s, s};
  };
  int differing = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) {
      const auto [x0, x1] = candidates(x);
      const auto [y0, y1] = candidates(y);
      const std::uint32_t shown = at(real, x, y);
      differing += shown != at(head, x0, y0) && shown != at(head, x1, y0) && shown != at(head, x0, y1) &&
                   shown != at(head, x1, y1);
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(PlatformDemoOnXvfb, RealKeysAndMouseFromTheXServer) {
  if (!devices_test::on_path("xvfb-run") || !devices_test::on_path("xdotool")) {
    GTEST_SKIP() << "xvfb-run or xdotool is not installed (Debian packages xvfb, xdotool)";
  }
  TempDir dir("demo_xdotool");
  // The same input as the X server will deliver it: keys, a relative move of
  // (30, 20) from the middle, a left click.
  // The hot spot starts at (323, 243), the middle of the screen plus the
  // cross's hot spot.
  write_file(dir.path() / "head.script",
             "key a\nkey Tab\nkey Alt+x\nkey F5\nkey Home\nkey Delete\nkey KeypadEnter\n"
             "key Ctrl+b\ntype Hi, 7/8?\nmove 353 263\nclick 353 263\n"
             "shot head.png\nkey Escape\n");
  // The real run waits while xdotool types, then looks.
  write_file(dir.path() / "real.script", "wait 4000\nshot real.png\nkey Escape\n");
  auto run = run_in(dir.path(), program("platform_demo") + " -script=head.script");
  ASSERT_EQ(run.status, 0) << run.output;
  run = run_in(dir.path(),
               std::string(XVFB_RUN) + "sh -c '" + program("platform_demo") +
                   " -script=real.script -display -window & pid=$!; "
                   "xdotool search --sync --name \"^platform_demo$\" >/dev/null; "
                   "xdotool key a Tab alt+x F5 Home Delete KP_Enter ctrl+b; xdotool type \"Hi, 7/8?\"; "
                   "xdotool mousemove_relative -- 30 20; xdotool click 1; "
                   "wait $pid'");
  ASSERT_EQ(run.status, 0) << run.output;
  expect_same_pixels(dir.path() / "head.png", dir.path() / "real.png");
}

} // namespace
