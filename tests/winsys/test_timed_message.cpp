// The ring of timed message windows: its rows and sizes on a 640 x 480
// screen, messages deleted when their time is up (on the virtual clock),
// the oldest making room for a sixth, and the stop deleting what is left.
#include <gtest/gtest.h>

#include <string>

#include "graphics/text.h"
#include "platform/input.h"
#include "winsys/dialog.h"
#include "winsys/support_winsys.h"
#include "winsys/window_manager.h"

namespace {

using winsys_test::Session;

// Runs input passes (one virtual millisecond each) for `ms` milliseconds.
void run_for(std::uint32_t ms) {
  const std::uint32_t start = clock_ms();
  while (clock_elapsed(start) < ms)
    input_get();
}

TEST(TimedMessages, StartedWithTheWindowSystem) {
  Session session;
  const TimedMsgRing& ring = timed_msg_ring();
  EXPECT_EQ(ring.write, 0);
  EXPECT_EQ(ring.read, -1);
  EXPECT_EQ(ring.timeout_ms, 3000u);
  EXPECT_EQ(ring.center_x, 320);
  EXPECT_EQ(ring.margin, 16); // 480 rows: the larger margin
  EXPECT_EQ(ring.line_height, font_line_height() + 32);
  const int rows[] = {120, 180, 240, 300, 360};
  for (int i = 0; i < TIMED_MSG_SLOTS; ++i) {
    EXPECT_EQ(ring.rows[static_cast<std::size_t>(i)], rows[i]);
    EXPECT_EQ(ring.windows[static_cast<std::size_t>(i)], -1);
  }
}

TEST(TimedMessages, ShownCentredOnTheirRowsAndGoneAfterTheTimeOut) {
  Session session;
  const int first = timed_msg_show("Copying", 215);
  run_for(1000);
  const int second = timed_msg_show("Still copying", 215);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  Rect r{};
  ASSERT_EQ(win_get_rect(second, &r), 0);
  const int width = font_text_width("Still copying") + 32;
  EXPECT_EQ(r.right - r.left + 1, width);
  EXPECT_EQ(r.left, 320 - width / 2);
  EXPECT_EQ(r.top, 180);
  EXPECT_EQ(r.bottom - r.top + 1, font_line_height() + 32);
  run_for(1990);
  EXPECT_NE(win_find(first), nullptr) << "2990 ms: still up";
  run_for(20);
  EXPECT_EQ(win_find(first), nullptr) << "3010 ms: gone";
  EXPECT_NE(win_find(second), nullptr);
  EXPECT_EQ(timed_msg_ring().read, 1);
  run_for(1000);
  EXPECT_EQ(win_find(second), nullptr);
  EXPECT_EQ(timed_msg_ring().read, -1);
  // Empty again: the next message takes the top row.
  const int third = timed_msg_show("Done", 215);
  ASSERT_EQ(win_get_rect(third, &r), 0);
  EXPECT_EQ(r.top, 120);
}

TEST(TimedMessages, ASixthMessageReplacesTheOldest) {
  Session session;
  int ids[6];
  for (int i = 0; i < 6; ++i) {
    ids[i] = timed_msg_show(("Message " + std::to_string(i)).c_str(), 215);
    ASSERT_GT(ids[i], 0);
  }
  // Five windows are left (the sixth may reuse the first one's id).
  int live = 0;
  for (int id = 1; id < WIN_MAX_WINDOWS; ++id)
    live += win_find(id) != nullptr;
  EXPECT_EQ(live, 5);
  for (int i = 1; i < 6; ++i)
    EXPECT_NE(win_find(ids[i]), nullptr) << i;
  Rect r{};
  ASSERT_EQ(win_get_rect(ids[5], &r), 0);
  EXPECT_EQ(r.top, 120) << "the freed top row";
  EXPECT_EQ(timed_msg_ring().read, 1);
  // The stop deletes the rest and leaves the ring empty.
  timed_msg_stop();
  for (int i = 1; i < 6; ++i)
    EXPECT_EQ(win_find(ids[i]), nullptr) << i;
  EXPECT_EQ(timed_msg_ring().read, -1);
  EXPECT_EQ(timed_msg_ring().write, 0);
}

TEST(TimedMessages, BadTexts) {
  Session session;
  EXPECT_EQ(timed_msg_show(nullptr, 215), -1);
  EXPECT_EQ(timed_msg_show(std::string(400, 'W').c_str(), 215), -1) << "wider than the screen";
  EXPECT_EQ(timed_msg_ring().read, -1);
  EXPECT_GT(timed_msg_show("", 215), 0);
}

} // namespace
