// Regions of named windows: building them by name, and the events the mouse
// gives them through headless scripts, one event-loop pass at a time.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "graphics/mousemgr.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "winsys/named_region.h"
#include "winsys/named_window.h"
#include "winsys/support_named.h"

using named_test::NamedSession;

namespace {

// (argument, 'L' or 'R', event)
using Event = std::tuple<int, char, int>;
// Every region callback appends to this log, so a test's expected vector is the exact order in
// which the callbacks ran; make_map clears it because it outlives each test.
std::vector<Event> log;
// Name of a region that the left callback deletes when it gets REGION_ENTER; nullptr turns the
// deletion off, and make_map resets it.
const char* delete_on_enter = nullptr;

// Logs first and deletes afterwards, so the log shows the enter that caused the deletion even when
// the deleted region is this callback's own.
void left(Region*, int argument, int event) {
  log.emplace_back(argument, 'L', event);
  if (event == REGION_ENTER && delete_on_enter != nullptr)
    named_region_delete(delete_on_enter);
}
void right(Region*, int argument, int event) {
  log.emplace_back(argument, 'R', event);
}

// Window "map" at (100, 100), 200 x 100, with region `name` over the
// window rectangle (x1, y1)-(x2, y2) and both callbacks taking `argument`.
void make_map() {
  // Both globals persist across tests, so they are reset before any window or region exists.
  log.clear();
  delete_on_enter = nullptr;
  // Region coordinates are relative to this window: the rectangle 20..60 by 20..50 covers screen
  // points 120..160 by 120..150, so "move 140 130" lands inside it, while "move 250 180" stays
  // inside the window but outside the region.
  ASSERT_GE(named_win_create("map", 100, 100, 200, 100, 3, 0), 0);
  ASSERT_GE(named_win_select("map"), 0);
  ASSERT_EQ(named_win_show(), 1);
  pointer_show();
}

// The name and both callbacks are set after named_region_end, on the region just built, and both
// callbacks get the same argument so the log can tell regions apart.
int add_region(const char* name, int x1, int y1, int x2, int y2, int argument) {
  EXPECT_EQ(named_region_begin(4), 1);
  EXPECT_EQ(named_region_add_rect(x1, y1, x2, y2, 1), 0);
  // The slot index of the new region; BuildingByName shows that it reuses an empty slot before
  // growing the table.
  const int index = named_region_end();
  EXPECT_EQ(named_region_set_name(name), 1);
  EXPECT_EQ(named_region_set_callback(name, left, argument), 1);
  EXPECT_EQ(named_region_set_right_callback(name, right, argument), 1);
  return index;
}

// One event-loop pass as a program with regions runs it.
void pass() {
  // Input is read before processing, so named_win_process acts on the mouse state of this same
  // pass.
  input_get();
  named_win_process();
}

// Runs passes until the script is done and then `extra` more, so that events caused by the last
// script step, such as the exit after a final move, still arrive; the pass cap stops a script that
// never finishes.
void run(int extra = 5) {
  int after = 0;
  for (int n = 0; n < 100000 && after < extra; ++n) {
    if (headless_script_done())
      ++after;
    pass();
  }
}

// Enter and exit reach both callbacks with the left one first, while a left press (0) and release
// (1) reach only the left callback.
TEST(NamedRegion, EnterPressReleaseExit) {
  NamedSession session("move 140 130\npress\nrelease\nmove 250 180\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  run();
  EXPECT_EQ(log, (std::vector<Event>{
                     {7, 'L', 2}, {7, 'R', 2}, {7, 'L', 0}, {7, 'L', 1}, {7, 'L', 3}, {7, 'R', 3}}));
}

// With the right button, press and release go only to the right callback; enter is still sent to
// both.
TEST(NamedRegion, RightButtonEventsGoToTheRightCallback) {
  NamedSession session("move 140 130\npress right\nrelease right\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  run();
  EXPECT_EQ(log, (std::vector<Event>{{7, 'L', 2}, {7, 'R', 2}, {7, 'R', 0}, {7, 'R', 1}}));
}

// The 600 ms wait is longer than the default hold delay, so exactly one hold (5) arrives between
// the press and the release.
TEST(NamedRegion, HoldingGivesOneHoldEventAfterTheDelay) {
  NamedSession session("move 140 130\npress\nwait 600\nrelease\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  run();
  EXPECT_EQ(log, (std::vector<Event>{{7, 'L', 2}, {7, 'R', 2}, {7, 'L', 0}, {7, 'L', 5}, {7, 'L', 1}}));
}

TEST(NamedRegion, NoHoldBeforeTheDelay) {
  NamedSession session("move 140 130\npress\nwait 600\nrelease\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  // A 1000 ms delay is longer than the 600 ms the button is held, so no hold is sent.
  ASSERT_EQ(named_region_set_hold_delay(1000), 1);
  run();
  EXPECT_EQ(log, (std::vector<Event>{{7, 'L', 2}, {7, 'R', 2}, {7, 'L', 0}, {7, 'L', 1}}));
}

// No release is scripted, so passes go on until the fourth log entry, which must be the hold.
TEST(NamedRegion, TheHoldComesWhenTheDelayHasPassed) {
  NamedSession session("move 140 130\npress\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  // Pass by pass: the press, then nothing until 250 ms later.
  std::uint32_t pressed_at = 0;
  for (int n = 0; n < 1000; ++n) {
    pass();
    // Three entries means enter to left, enter to right, then press; the press time is taken in
    // that pass.
    if (pressed_at == 0 && log.size() == 3)
      pressed_at = clock_ms();
    if (log.size() == 4)
      break;
  }
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], (Event{7, 'L', 0}));
  EXPECT_EQ(log[3], (Event{7, 'L', 5}));
  // The hold may come no sooner than the delay, and at most 5 ms after it, because it is noticed
  // at pass granularity.
  EXPECT_GE(clock_ms() - pressed_at, NAMED_REGION_HOLD_DELAY);
  EXPECT_LE(clock_ms() - pressed_at, NAMED_REGION_HOLD_DELAY + 5);
}

// The press happens outside the region, so moving in gives only the enter, the release inside is
// not reported, and leaving gives the exit.
TEST(NamedRegion, ComingInWithTheButtonHeldGivesEnterButNoPressOrRelease) {
  NamedSession session("move 250 180\npress\nmove 140 130\nrelease\nmove 250 180\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  run();
  EXPECT_EQ(log, (std::vector<Event>{{7, 'L', 2}, {7, 'R', 2}, {7, 'L', 3}, {7, 'R', 3}}));
}

// "a" lies inside "b", and "c" sits at screen 250..260 by 150..160, away from the pointer; "a" is
// added first, so its callbacks run first.
TEST(NamedRegion, ACallbackDeletingARegionStopsThePass) {
  NamedSession session("move 140 130\n");
  make_map();
  add_region("a", 20, 20, 60, 50, 1);
  add_region("b", 10, 10, 70, 60, 2);
  add_region("c", 150, 50, 160, 60, 3);
  delete_on_enter = "c";
  // Passes one at a time until the first callback runs, so that exactly one pass with the deletion
  // armed is looked at.
  int passes_to_a = 0;
  for (int n = 0; n < 100 && log.empty(); ++n, ++passes_to_a)
    pass();
  // "a" was entered and its left callback deleted "c": neither a's right
  // callback nor b heard of it in that pass.
  EXPECT_EQ(log, (std::vector<Event>{{1, 'L', 2}}));
  EXPECT_EQ(named_region_exists("c"), 0);
  delete_on_enter = nullptr;
  // In the following pass "b" gets its enter on both callbacks, but a's right callback never gets
  // the enter it missed.
  pass();
  EXPECT_EQ(log, (std::vector<Event>{{1, 'L', 2}, {2, 'L', 2}, {2, 'R', 2}}))
      << "the next pass goes on with what is still to be sent";
}

// Deleting its own region on enter leaves nothing to receive the press, the release or the right
// callback's enter.
TEST(NamedRegion, ACallbackDeletingItsOwnRegion) {
  NamedSession session("move 140 130\npress\nrelease\n");
  make_map();
  add_region("a", 20, 20, 60, 50, 1);
  delete_on_enter = "a";
  run();
  EXPECT_EQ(log, (std::vector<Event>{{1, 'L', 2}}));
  EXPECT_EQ(named_region_exists("a"), 0);
}

// The pointer moves from "r" into "other" at screen (450, 330); that counts as leaving, so both
// callbacks get the exit.
TEST(NamedRegion, LeavingForAnotherNamedWindowSendsExit) {
  NamedSession session("move 140 130\nmove 450 330\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  ASSERT_GE(named_win_create("other", 400, 300, 100, 100, 4, 0), 0);
  ASSERT_GE(named_win_select("other"), 0);
  ASSERT_EQ(named_win_show(), 1);
  run();
  EXPECT_EQ(log, (std::vector<Event>{{7, 'L', 2}, {7, 'R', 2}, {7, 'L', 3}, {7, 'R', 3}}));
}

// While processing is off nothing is delivered, and the pointer's entry is not tracked either.
TEST(NamedRegion, NothingWhileProcessingIsOff) {
  NamedSession session("move 140 130\npress\nrelease\n");
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  ASSERT_EQ(named_region_disable(), 1);
  run();
  EXPECT_TRUE(log.empty());
  // The first pass after enabling finds the pointer inside the region and sends the enter then.
  ASSERT_EQ(named_region_enable(), 1);
  pass();
  EXPECT_EQ(log, (std::vector<Event>{{7, 'L', 2}, {7, 'R', 2}}));
}

// "R" finds region "r", so region names ignore case here as well.
TEST(NamedRegion, SendEventSplitsLeftAndRight) {
  NamedSession session;
  make_map();
  add_region("r", 20, 20, 60, 50, 7);
  // Events 0, 1 and 5 go to the left callback unchanged; 6 and 7 reach the right callback as 0 and
  // 1.
  for (int event : {0, 1, 5, 6, 7})
    EXPECT_EQ(named_region_send_event("R", event), 1);
  // An unknown name returns 0 and calls nothing.
  EXPECT_EQ(named_region_send_event("none", 0), 0);
  EXPECT_EQ(log, (std::vector<Event>{{7, 'L', 0}, {7, 'L', 1}, {7, 'L', 5}, {7, 'R', 0}, {7, 'R', 1}}));
}

TEST(NamedRegion, BuildingByName) {
  NamedSession session;
  // Both the begin and the deletion fail while no window is current.
  EXPECT_EQ(named_region_begin(2), 0) << "no current window";
  EXPECT_EQ(named_region_delete(nullptr), 0);
  make_map();
  EXPECT_EQ(add_region("one", 0, 0, 9, 9, 1), 0);
  EXPECT_EQ(add_region("two", 0, 0, 9, 9, 2), 1);
  const NamedWindow& entry = *named_win_current();
  ASSERT_EQ(entry.region_count, 2);
  // Four corners, point 0 again, and the closing copy behind them.
  EXPECT_EQ(entry.regions[0]->point_count, 5);
  EXPECT_EQ(entry.regions[0]->max_x, 9);
  // A slot begun without a hint is empty until its first point.
  ASSERT_EQ(named_region_begin(0), 1);
  EXPECT_EQ(entry.region_count, 3);
  EXPECT_EQ(entry.regions[2], nullptr);
  EXPECT_EQ(named_region_set_name("x"), 0) << "nothing to name yet";
  // The first point allocates the region in slot 2.
  EXPECT_EQ(named_region_add_point(1, 1, 0), 1);
  ASSERT_NE(entry.regions[2], nullptr);
  // Naming it after another region replaces that one.
  const int changes = entry.change_count;
  // "ONE" matches "one" regardless of case, so slot 0 is emptied, region_count stays at 3, and
  // change_count goes up by one.
  EXPECT_EQ(named_region_set_name("ONE"), 1);
  EXPECT_EQ(entry.regions[0], nullptr);
  EXPECT_EQ(entry.change_count, changes + 1);
  // "one" now names the region in slot 2.
  EXPECT_EQ(named_region_set_user_data("one", 42), 1);
  EXPECT_EQ(named_region_get_user_data("one"), 42);
  EXPECT_EQ(named_region_set_flags("one", 6), 1);
  EXPECT_EQ(entry.regions[2]->flags, 6);
  // The next region takes the empty slot 0.
  EXPECT_EQ(add_region("three", 0, 0, 1, 1, 3), 0);
  const std::string long_name(40, 'n');
  // The name is cut to 31 characters, so the region that was "three" answers only to the cut name.
  ASSERT_EQ(named_region_set_name(long_name.c_str()), 1);
  EXPECT_EQ(named_region_exists(long_name.substr(0, 31).c_str()), 1);
  EXPECT_EQ(named_region_exists("three"), 0);
  EXPECT_EQ(named_region_delete("two"), 1);
  EXPECT_EQ(named_region_delete("two"), 0);
  // A null name deletes every region of the current window, bringing region_count to 0.
  EXPECT_EQ(named_region_delete(nullptr), 1);
  EXPECT_EQ(entry.region_count, 0);
  // After named_region_end nothing is under construction, so both calls return 0.
  EXPECT_EQ(named_region_add_point(1, 1, 0), 0) << "no region is being built";
  EXPECT_EQ(named_region_end(), 0);
}

} // namespace
