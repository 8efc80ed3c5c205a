/*
 * Checks how the main window and its activation drive input and repainting, on the fake device
 * from support_fake_device. The fixture resets that fake and installs hooks: the refresh callback
 * appends each repainted rectangle to refreshed, and the title callback names the window. It then
 * starts video and input. The window already exists once when SetUp returns, so the hooks must be
 * in place before video_init and input_start. The tests then script key presses and timed window
 * events on fake and read back its counters.
 */
#include "platform/app.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <vector>

using test_support::fake;

namespace {

constexpr std::uint8_t K_A = 0x1E;

// Shared across tests, so SetUp clears it; each refresh_screen call adds one entry.
std::vector<Rect> refreshed;
void record_refresh(const Rect& rect) {
  refreshed.push_back(rect);
}
const char* title() {
  return "Duskfen Setup";
}

WindowEvent message(WindowEventKind kind) {
  return WindowEvent{kind, 0, 0, 0, 0};
}

bool same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class App : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::platform_reset();
    refreshed.clear();
    platform_set_hooks(PlatformHooks{.refresh_screen = record_refresh, .window_title = title});
    ASSERT_EQ(video_init(640, 480, 8), 0);
    ASSERT_EQ(input_start(0), 0);
  }
  void TearDown() override { test_support::platform_reset(); }
};

TEST_F(App, MainWindowIsNamedByTheTitleAndCreatedOnce) {
  EXPECT_EQ(fake.window_creates, 1);
  EXPECT_EQ(fake.title, "Duskfen Setup");
  // A second create after SetUp still returns 0 but makes no new window.
  EXPECT_EQ(main_window_create(), 0);
  EXPECT_EQ(fake.window_creates, 1);
}

// Runs without the fixture, so it resets the fake itself at both ends.
TEST(MainWindow, CreationFailureIsReported) {
  test_support::platform_reset();
  fake.window_result = -1;
  EXPECT_EQ(main_window_create(), -1);
  EXPECT_EQ(fake.title, "") << "no title set: the window has an empty name";
  fake.window_result = 0;
  EXPECT_EQ(main_window_create(), 0);
  // The failed attempt counts as a create too, which makes two.
  EXPECT_EQ(fake.window_creates, 2);
  test_support::platform_reset();
}

TEST_F(App, LosingAndRegainingActivationReleasesInputAndRepaintsTheScreen) {
  fake.keys.push_back({K_A, true}); // held across the switch
  // The deactivation is due two passes in and the activation forty passes in, both counted from
  // the passes made so far.
  fake.scheduled.push_back({fake.passes + 2, message(WindowEventKind::deactivate)});
  fake.scheduled.push_back({fake.passes + 40, message(WindowEventKind::activate)});
  const int first_pass = fake.passes;
  EXPECT_EQ(input_get(), 'a');
  EXPECT_EQ(app_active(), 1);
  // The second call sees the deactivation and waits inside input_get until
  // the activation arrives.
  EXPECT_EQ(input_get(), -1);
  // Exactly forty passes went by, so the wait ends in the pass that delivers the activation and no
  // later.
  EXPECT_EQ(fake.passes - first_pass, 40);
  EXPECT_EQ(app_active(), 1);
  EXPECT_TRUE(fake.acquired);
  ASSERT_EQ(refreshed.size(), 1u);
  // Regaining activation repaints the whole 640 x 480 screen; the rectangle is inclusive, hence
  // 639 and 479.
  EXPECT_TRUE(same(refreshed[0], Rect{0, 0, 639, 479}));
  EXPECT_EQ(keys_down_count(), 0) << "keys held while switching away are forgotten";
  // Two seconds later a still-held key would be due to repeat; none comes, because its down state
  // was dropped.
  fake.now += 2000;
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(input_get(), -1) << "and never repeat";
}

TEST_F(App, DeactivationSwitchesInputOff) {
  keys_feed(K_A, true);
  main_window_proc(message(WindowEventKind::deactivate));
  EXPECT_EQ(app_active(), 0);
  EXPECT_FALSE(fake.acquired);
  EXPECT_EQ(keys_down_count(), 0);
  EXPECT_EQ(keys_hook_on(), 0);
  // Deactivation alone repaints nothing; only the activation refreshes.
  EXPECT_TRUE(refreshed.empty());
  main_window_proc(message(WindowEventKind::activate));
  EXPECT_EQ(keys_hook_on(), 1);
}

TEST_F(App, KeyboardIsNotReadWhileInactive) {
  main_window_proc(message(WindowEventKind::deactivate));
  fake.keys.push_back({K_A, true});
  message_pump();
  // The key stays in the fake's queue because the pump does not read the keyboard while the window
  // is inactive.
  EXPECT_EQ(fake.keys.size(), 1u);
}

TEST_F(App, PaintRepaintsItsRectangle) {
  main_window_proc(WindowEvent{WindowEventKind::paint, 10, 20, 30, 40});
  ASSERT_EQ(refreshed.size(), 1u);
  EXPECT_TRUE(same(refreshed[0], Rect{10, 20, 30, 40}));
}

TEST_F(App, DestroyEndsTheProgramWithStatusZero) {
  // EXPECT_EXIT runs the call in a child process, since destroy ends the program.
  EXPECT_EXIT(main_window_proc(message(WindowEventKind::destroy)), ::testing::ExitedWithCode(0), "");
}

} // namespace
