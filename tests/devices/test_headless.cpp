/*
 * Tests of the headless device driven by a parsed script. Each test starts the device with a
 * script, steps it with message_pass, and reads back the keyboard, the mouse, window events, the
 * screen and the clock. A global vector collects the statuses handed to the end callback, so an
 * ended run can be checked without the process exiting. TearDown stops the device, and tests that
 * need several clean starts call headless_stop between them.
 */
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "os/message_box.h"
#include "platform/png/png_file.h"

namespace {

namespace fs = std::filesystem;

Script parse(const std::string& text) {
  Script script;
  std::string error;
  // A parse failure becomes a test failure that carries the parser's message, and whatever
  // script_parse left in the script is still returned.
  EXPECT_TRUE(script_parse(text, "run.script", script, error)) << error;
  return script;
}

std::vector<int> ended;
void record_end(int status) {
  ended.push_back(status);
}

class Headless : public ::testing::Test {
protected:
  void start(const std::string& text, std::uint32_t idle_ms = HEADLESS_IDLE_MS) {
    ended.clear();
    headless_start(parse(text), idle_ms);
    // With record_end as the callback, an ended run stays inside the test and its status can be
    // checked.
    headless_set_end(record_end);
  }
  void TearDown() override {
    headless_stop();
    // After teardown, an end of run exits the process with its status again.
    headless_set_end([](int status) { std::exit(status); });
    fs::remove_all(dir_);
  }

  // The keyboard records waiting after one pass, as (code, pressed) pairs.
  std::vector<std::pair<int, bool>> pass_keys() {
    device().message_pass();
    std::vector<std::pair<int, bool>> keys;
    DeviceKeyEvent event{};
    while (device().keyboard_read(&event)) {
      keys.emplace_back(event.code, event.pressed);
    }
    return keys;
  }

  // The process id keeps concurrent test processes apart; remove_all does not fail when the
  // directory was never made.
  fs::path dir_ = fs::temp_directory_path() / ("headless_test_" + std::to_string(::getpid()));
};

using Keys = std::vector<std::pair<int, bool>>;

TEST_F(Headless, KeysAreRecordsWithTheirModifiersAroundThem) {
  start("key Alt+C\ntype Hi\nhold a\nrelease a\nkey Ctrl+Alt+Delete\n");
  EXPECT_EQ(&device(), &headless_device());
  // A chord goes down in one pass; one quiet pass per modifier lets the
  // keyboard hand out every code while the modifiers are still held; then
  // it goes up.
  EXPECT_EQ(pass_keys(), (Keys{{0x38, true}, {0x2E, true}}));
  EXPECT_EQ(pass_keys(), Keys{});
  EXPECT_EQ(pass_keys(), (Keys{{0x2E, false}, {0x38, false}}));
  // type turns the capital H into Shift (0x2A) with H (0x23), a one-modifier chord with one quiet
  // pass, while the lower-case i (0x17) goes down and up in a single pass.
  EXPECT_EQ(pass_keys(), (Keys{{0x2A, true}, {0x23, true}}));
  EXPECT_EQ(pass_keys(), Keys{});
  EXPECT_EQ(pass_keys(), (Keys{{0x23, false}, {0x2A, false}}));
  EXPECT_EQ(pass_keys(), (Keys{{0x17, true}, {0x17, false}}));
  // hold and release each take a pass of their own, and the key stays down between them.
  EXPECT_EQ(pass_keys(), (Keys{{0x1E, true}}));
  EXPECT_EQ(pass_keys(), (Keys{{0x1E, false}}));
  // Two modifiers give two quiet passes, and the keys go up in the reverse of the order they went
  // down.
  EXPECT_EQ(pass_keys(), (Keys{{0x1D, true}, {0x38, true}, {0xD3, true}}));
  EXPECT_EQ(pass_keys(), Keys{});
  EXPECT_EQ(pass_keys(), Keys{});
  EXPECT_EQ(pass_keys(), (Keys{{0xD3, false}, {0x38, false}, {0x1D, false}}));
  EXPECT_TRUE(headless_script_done());
  EXPECT_EQ(pass_keys(), Keys{});
}

TEST_F(Headless, TheClockMovesOneMillisecondAPassAndByWaits) {
  start("key a\nwait 100\nkey b\n");
  const std::uint32_t t0 = device().clock_ms();
  EXPECT_EQ(pass_keys().size(), 2u);
  // The first pass carries both records of key a and advances the clock by one.
  EXPECT_EQ(device().clock_ms(), t0 + 1);
  // 100 passes without input, the key on the pass after them.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(pass_keys(), Keys{}) << i;
  }
  // wait 100 takes 100 passes, so the clock reads t0 + 1 + 100 before key b arrives.
  EXPECT_EQ(device().clock_ms(), t0 + 101);
  EXPECT_EQ(pass_keys(), (Keys{{0x30, true}, {0x30, false}}));
}

TEST_F(Headless, AClickIsAMoveAPressAndAReleaseOnThreePasses) {
  start("click 100 50\npress right\nrelease right\nmove 7 8\n");
  struct Expect {
    unsigned buttons;
    bool absolute;
    int x, y;
  };
  // The click yields an absolute move, then a press with button bit 1 and a release. The right
  // button is bit 2, and move 7 8 is absolute. Relative deltas stay zero throughout.
  const Expect expected[] = {{0, true, 100, 50}, {1, false, 0, 0}, {0, false, 0, 0},
                             {2, false, 0, 0},   {0, false, 0, 0}, {0, true, 7, 8}};
  for (const Expect& e : expected) {
    device().message_pass();
    DeviceMouseState mouse{};
    ASSERT_TRUE(device().mouse_read(&mouse));
    EXPECT_EQ(mouse.buttons, e.buttons);
    EXPECT_EQ(mouse.absolute, e.absolute);
    EXPECT_EQ(mouse.dx, 0);
    EXPECT_EQ(mouse.dy, 0);
    if (e.absolute) {
      EXPECT_EQ(mouse.x, e.x);
      EXPECT_EQ(mouse.y, e.y);
    }
  }
}

TEST_F(Headless, IdleRunEndsWithStatusThreeAfterTheIdleTime) {
  start("key a\nwait 10\n", 50);
  int passes = 0;
  // The cap of 1000 passes stops a device that never ends from looping forever.
  while (ended.empty() && passes < 1000) {
    device().message_pass();
    ++passes;
  }
  ASSERT_EQ(ended, std::vector<int>{HEADLESS_IDLE_STATUS});
  // The key on pass 1; 50 ms without input later it ends.
  EXPECT_EQ(passes, 51);
}

TEST(HeadlessDeath, IdleEndExitsTheProcessWithStatusThree) {
  // The run happens in a child process, which the idle end must terminate with status 3 and this
  // message on standard error.
  EXPECT_EXIT(
      {
        headless_start(parse("# nothing\n"), 20);
        for (;;) {
          device().message_pass();
        }
      },
      ::testing::ExitedWithCode(3), "run.script: the script has ended and no input came for 20 ms");
}

TEST_F(Headless, ActivationComesWithTheWindowAndFromTheScript) {
  start("deactivate\nkey a\nactivate\nkey b\n");
  // A window and an 8 x 4 display with one pixel drawn, so the deactivation can be seen to clear
  // the screen.
  ASSERT_EQ(device().window_create("title"), 0);
  ASSERT_EQ(device().display_open(8, 4), 0);
  DeviceSurface surface{};
  ASSERT_EQ(device().surface_lock(&surface), SurfaceLock::ok);
  surface.pixels[5] = 9;
  device().surface_unlock(5, 0, 5, 0);

  WindowEvent event{};
  // One pass brings the activation that comes with the window, followed by the script's
  // deactivate.
  device().message_pass();
  ASSERT_TRUE(device().window_event_next(&event));
  EXPECT_EQ(event.kind, WindowEventKind::activate);
  ASSERT_TRUE(device().window_event_next(&event));
  EXPECT_EQ(event.kind, WindowEventKind::deactivate);
  EXPECT_FALSE(device().window_event_next(&event));
  // The display lost what it showed.
  EXPECT_EQ(headless_screen().pixels[5], 0);
  device().input_acquire(false);
  EXPECT_EQ(pass_keys(), Keys{}); // the key while inactive is lost
  device().message_pass();
  ASSERT_TRUE(device().window_event_next(&event));
  EXPECT_EQ(event.kind, WindowEventKind::activate);
  device().input_acquire(true);
  EXPECT_EQ(pass_keys(), (Keys{{0x30, true}, {0x30, false}}));
}

// A 16 x 8 picture whose pixel (x, y) is x * 16 + y, on a palette of
// distinct colours.
void draw_pattern() {
  // An ASSERT failure returns only from this helper, so the calling test carries on.
  ASSERT_EQ(device().display_open(16, 8), 0);
  std::uint8_t palette[768];
  for (int i = 0; i < 256; ++i) {
    // Palette entry i is (4i, 255 - i, 7i), each kept to a byte; for example, entry 33 is (132,
    // 222, 231).
    palette[3 * i] = static_cast<std::uint8_t>(i * 4);
    palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
  }
  device().palette_set(palette);
  DeviceSurface surface{};
  ASSERT_EQ(device().surface_lock(&surface), SurfaceLock::ok);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Rows are surface.pitch bytes apart, and the loop follows that rather than the width.
      surface.pixels[y * surface.pitch + x] = static_cast<std::uint8_t>(x * 16 + y);
    }
  }
  device().surface_unlock(0, 0, 15, 7);
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Headless, ShotIsTheSurfaceThroughThePalette) {
  fs::create_directories(dir_);
  const std::string a = (dir_ / "a.png").string();
  const std::string b = (dir_ / "b.png").string();
  std::string pngs[2];
  for (int run = 0; run < 2; ++run) {
    // Two identical runs must write identical bytes. Moving the file away lets the second run
    // write the same path afresh.
    start("key a\nshot " + a + "\n");
    draw_pattern();
    // key a comes on the first pass and the shot on the second, and the run must not have ended
    // after them.
    device().message_pass();
    device().message_pass();
    EXPECT_TRUE(ended.empty());
    pngs[run] = bytes_of(a);
    fs::rename(a, b);
    headless_stop();
  }
  EXPECT_FALSE(pngs[0].empty());
  EXPECT_EQ(pngs[0], pngs[1]);

  PngImage image;
  std::string error;
  ASSERT_TRUE(png_read_rgb(b, image, error)) << error;
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const unsigned i = x * 16 + y;
      // For pixel (1, 2), i = 18 gives 0x48ED7E, that is 72, 237, 126.
      const std::uint32_t expected = ((i * 4) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | ((i * 7) & 0xFF);
      ASSERT_EQ(image.pixels[y * 16 + x], expected) << x << "," << y;
    }
  }
}

TEST_F(Headless, AShotThatCannotBeWrittenEndsTheRunWithStatusOne) {
  // The missing directories make the shot fail on the first pass, and the run ends with status 1
  // through the callback.
  start("shot " + (dir_ / "no" / "such" / "dir.png").string() + "\n");
  draw_pattern();
  device().message_pass();
  EXPECT_EQ(ended, std::vector<int>{1});
}

struct AnswerCase {
  const char* script;
  std::uint32_t style;
  int expected;
};

TEST_F(Headless, MessageBoxesTakeTheScriptsAnswers) {
  const AnswerCase cases[] = {
      // Given before the box.
      {"answer no\nkey a\n", os::BOX_YESNO, os::ANSWER_NO},
      // Not yet reached: the box reads ahead.
      {"key a\nanswer yes\n", os::BOX_YESNO | os::BOX_DEFBUTTON2, os::ANSWER_YES},
      // None: the default button.
      {"key a\n", os::BOX_YESNO | os::BOX_DEFBUTTON2, os::ANSWER_NO},
      {"key a\n", os::BOX_OKCANCEL, os::ANSWER_OK},
      // An answer the box does not have: the default.
      {"answer yes\n", os::BOX_OKCANCEL | os::BOX_DEFBUTTON2, os::ANSWER_CANCEL},
  };
  for (const AnswerCase& c : cases) {
    start(c.script);
    // One pass first, so the script has reached its first line; the box then takes an answer from
    // the script or falls back to its default button.
    device().message_pass();
    EXPECT_EQ(os::message_box("Continue?", "Setup", c.style), c.expected) << c.script;
    headless_stop();
  }
}

TEST_F(Headless, AnAnswerReadAheadIsNotUsedTwice) {
  start("key a\nanswer no\nanswer yes\n");
  device().message_pass();
  // The first box reads ahead to the first answer, and the second box takes the next one. The
  // third finds none left and uses its default button, No.
  EXPECT_EQ(os::message_box("First?", "Setup", os::BOX_YESNO), os::ANSWER_NO);
  device().message_pass();
  EXPECT_EQ(os::message_box("Second?", "Setup", os::BOX_YESNO), os::ANSWER_YES);
  EXPECT_EQ(os::message_box("Third?", "Setup", os::BOX_YESNO | os::BOX_DEFBUTTON2), os::ANSWER_NO);
}

} // namespace
