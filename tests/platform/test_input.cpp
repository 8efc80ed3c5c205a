/*
 * Exercises the input layer on the fake device. It covers the 40-entry code queue and the mouse
 * position stored with each code, and delivery through input_get of hook codes, keys and
 * mouse-button events. It also covers the screen-dump key, the list of background functions, the
 * pause window and the millisecond clock. Each test starts from a reset fake with video at 640 x
 * 480 and input started, so the pointer begins at 319, 239. Hooks and fake queues are set before
 * input_get is called, and module-level counters are reset by the tests that use them.
 */
#include "foundation/memory.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <vector>

using test_support::fake;
using test_support::fake_tap;

namespace {

// Key codes fed to the fake: K_A yields 'a', and with K_LALT held, K_C and K_P give Alt+C and
// Alt+P.
constexpr std::uint8_t K_A = 0x1E, K_C = 0x2E, K_P = 0x19, K_LALT = 0x38;

class Input : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::platform_reset();
    ASSERT_EQ(video_init(640, 480, 8), 0);
    ASSERT_EQ(input_start(0), 0);
  }
  void TearDown() override { test_support::platform_reset(); }
};

TEST_F(Input, StartTwiceFails) {
  EXPECT_EQ(input_start(0), -1);
}

TEST_F(Input, QueueDropsTheFortyFirstCode) {
  // Puts 41 codes into a 40-entry queue; the last is dropped and the rest come out in order.
  for (int code = 1000; code < 1041; ++code)
    input_enqueue(code);
  std::vector<int> got;
  for (int code = input_dequeue(); code != -1; code = input_dequeue())
    got.push_back(code);
  ASSERT_EQ(got.size(), 40u);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(got[i], 1000 + i);
}

TEST_F(Input, QueueWrapsAroundAndIgnoresMinusOne) {
  for (int i = 0; i < 30; ++i)
    input_enqueue(500 + i);
  for (int i = 0; i < 25; ++i)
    ASSERT_EQ(input_dequeue(), 500 + i);
  // -1 is the empty-queue result, so enqueueing it stores nothing and takes no slot.
  input_enqueue(-1);
  for (int i = 0; i < 40; ++i)
    input_enqueue(600 + i); // 5 still waiting: 35 fit
  std::vector<int> got;
  for (int code = input_dequeue(); code != -1; code = input_dequeue())
    got.push_back(code);
  std::vector<int> expected;
  for (int i = 25; i < 30; ++i)
    expected.push_back(500 + i);
  for (int i = 0; i < 35; ++i)
    expected.push_back(600 + i);
  EXPECT_EQ(got, expected);
}

TEST_F(Input, CodesCarryTheMousePositionOfTheirQueueing) {
  pointer_set_hidden(0);
  // Moves are relative to the start at 319, 239: -300, -200 leads to 19, 39, and the next move
  // leads to 69, 99.
  pointer_inject(-300, -200, 0);
  input_enqueue(700);
  pointer_inject(50, 60, 0);
  input_enqueue(701);
  int x = 0, y = 0;
  input_get_mouse_at_event(&x, &y);
  // Before any code is dequeued there is no recorded position, and both coordinates read -1.
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  ASSERT_EQ(input_dequeue(), 700);
  input_get_mouse_at_event(&x, &y);
  EXPECT_EQ(x, 19);
  EXPECT_EQ(y, 39);
  ASSERT_EQ(input_dequeue(), 701);
  input_get_mouse_at_event(&x, &y);
  EXPECT_EQ(x, 69);
  EXPECT_EQ(y, 99);
}

TEST_F(Input, KeysArriveThroughInputGet) {
  fake_tap(K_A);
  EXPECT_EQ(input_get(), 'a');
  EXPECT_EQ(input_get(), -1);
}

int button_code_calls = 0;
// Returns 4000 on its first call only, then -1 for no button.
int button_code() {
  return ++button_code_calls == 1 ? 4000 : -1;
}

TEST_F(Input, ButtonCodesComeBeforeKeys) {
  button_code_calls = 0;
  platform_set_hooks(PlatformHooks{.process_input = button_code});
  fake_tap(K_A);
  // The process_input hook is asked before the key queue.
  EXPECT_EQ(input_get(), 4000);
  EXPECT_EQ(input_get(), 'a');
}

// With the left button: -2 in the pass of the press, again whenever more
// than 250 ms passed since the last pressed event, and in the pass of the
// release; -1 in between. Each pass here is 10 ms of the clock.
TEST_F(Input, HeldMouseButtonReportsPressRepeatsAndRelease) {
  fake.pass_ms = 10;
  pointer_set_hidden(0);
  constexpr int press_pass = 3, release_pass = 80;
  std::vector<int> expected;
  std::uint32_t last_press = 0;
  std::vector<int> got;
  for (int pass = 1; pass <= 90; ++pass) {
    const std::uint32_t now = fake.now + fake.pass_ms; // the clock during this pass
    const bool down = pass >= press_pass && pass < release_pass;
    // One mouse state per pass; only the left-button bit changes.
    fake.mouse_states.push_back(DeviceMouseState{0, 0, down ? 1u : 0u, false, 0, 0});
    bool event = false;
    if (pass == press_pass) {
      event = true;
      last_press = now;
    } else if (down && now - last_press > 250) {
      event = true;
      last_press = now;
    } else if (pass == release_pass) {
      event = true;
    }
    expected.push_back(event ? -2 : -1);
    got.push_back(input_get());
    if (pass == press_pass) {
      int x = 0, y = 0;
      input_get_mouse_at_event(&x, &y);
      EXPECT_EQ(x, 319) << "the position is captured with the press";
      EXPECT_EQ(y, 239);
    }
  }
  EXPECT_EQ(got, expected);
  int repeats = 0;
  for (int code : got)
    repeats += code == -2;
  EXPECT_EQ(repeats, 4) << "the press, two repeats, the release";
}

int dumps = 0;
void count_dump() {
  ++dumps;
}

TEST_F(Input, ScreenDumpKeyRunsItsHandlerInsteadOfQueueing) {
  dumps = 0;
  // Alt+C is bound to count_dump, so the tap below runs it and queues nothing.
  input_set_dump_key(KEY_ALT_C, count_dump);
  fake.keys.push_back({K_LALT, true});
  fake_tap(K_C);
  fake.keys.push_back({K_LALT, false});
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(input_get(), -1);
  EXPECT_EQ(dumps, 1);
}

// Background functions.

std::vector<int> calls;
void first() {
  calls.push_back(1);
}
void second() {
  calls.push_back(2);
}
void removes_first() {
  calls.push_back(3);
  background_remove(first);
}

TEST_F(Input, BackgroundFunctionsRunNewestFirstEveryPass) {
  calls.clear();
  background_add(first);
  background_add(second);
  background_add(second); // already there: no second node
  input_get();
  input_get();
  // Each of the two calls runs the list newest first, giving 2 then 1, twice.
  EXPECT_EQ(calls, (std::vector<int>{2, 1, 2, 1}));
}

TEST_F(Input, RemovedDuringARunIsNotCalledAgainAndFreedNextRun) {
  calls.clear();
  background_add(removes_first);
  background_add(first); // runs before removes_first
  const std::int32_t blocks = guard_counters().blocks;
  background_run();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_EQ(guard_counters().blocks, blocks) << "nothing freed during the run";
  background_remove(removes_first);
  calls.clear();
  background_run();
  EXPECT_TRUE(calls.empty());
  // The run after removes_first is unlinked frees both nodes: first's and removes_first's.
  EXPECT_EQ(guard_counters().blocks, blocks - 2);
}

TEST_F(Input, RemovedThenAddedAgainBeforeTheNextRunStays) {
  calls.clear();
  background_add(first);
  const std::int32_t blocks = guard_counters().blocks;
  background_remove(first);
  // Re-adding before the run cancels the pending removal: the node is kept and called, and no
  // block is freed or allocated.
  background_add(first);
  background_run();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  EXPECT_EQ(guard_counters().blocks, blocks);
}

// The pause window: the window's loop gets Escape from its "Done" button
// (here the button hook) after a few passes; a second Alt+P comes too.

int background_ticks = 0;
void tick() {
  ++background_ticks;
}

// Records when the pause window hooks were called, measured in background ticks, and how many
// paused passes the button hook saw.
struct PauseRecord {
  int creates = 0;
  int deletes = 0;
  int deleted_window = 0;
  int ticks_at_create = -1;
  int ticks_at_delete = -1;
  int paused_passes = 0;
} pause_record;

int pause_create() {
  ++pause_record.creates;
  pause_record.ticks_at_create = background_ticks;
  // A handle that must come back unchanged in pause_delete.
  return 17;
}

void pause_delete(int window) {
  ++pause_record.deletes;
  pause_record.deleted_window = window;
  pause_record.ticks_at_delete = background_ticks;
}

int pause_buttons() {
  if (background_paused() == 0)
    return -1;
  ++pause_record.paused_passes;
  if (pause_record.paused_passes == 3)
    return KEY_ALT_P; // ignored while paused
  // The sixth paused pass presses the window's Done button, which arrives as Escape and ends the
  // pause.
  return pause_record.paused_passes == 6 ? KEY_ESCAPE : -1;
}

TEST_F(Input, PauseStopsBackgroundFunctionsUntilEscape) {
  pause_record = PauseRecord{};
  background_ticks = 0;
  platform_set_hooks(PlatformHooks{.process_input = pause_buttons,
                                   .pause_window_create = pause_create,
                                   .pause_window_delete = pause_delete});
  background_add(tick);
  fake.keys.push_back({K_LALT, true});
  fake_tap(K_P);
  fake.keys.push_back({K_LALT, false});
  int results = 0;
  // Bounded to ten calls in case the pause never ends.
  while (pause_record.deletes == 0 && results++ < 10)
    input_get();
  EXPECT_EQ(pause_record.creates, 1);
  EXPECT_EQ(pause_record.deletes, 1);
  EXPECT_EQ(pause_record.deleted_window, 17);
  EXPECT_EQ(pause_record.paused_passes, 6);
  // Background functions had already run before Alt+P was handled.
  EXPECT_GT(pause_record.ticks_at_create, 0);
  EXPECT_EQ(pause_record.ticks_at_delete, pause_record.ticks_at_create) << "no background run while paused";
  EXPECT_EQ(background_paused(), 0);
  const int before = background_ticks;
  input_get();
  EXPECT_EQ(background_ticks, before + 1) << "running again after the pause";
}

TEST(Clock, ElapsedIsTheDifferenceOrMaximumAfterAWrap) {
  test_support::platform_reset();
  fake.now = 5000;
  EXPECT_EQ(clock_ms(), 5000u);
  EXPECT_EQ(clock_elapsed(4000), 1000u);
  EXPECT_EQ(clock_elapsed(5000), 0u);
  // A start later than now is taken as a wrap and gives the maximum, 2147483647.
  EXPECT_EQ(clock_elapsed(6000), 2147483647u);
}

} // namespace
