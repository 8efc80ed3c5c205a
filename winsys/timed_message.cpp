// The ring of timed message windows declared in dialog.h: five rows from a
// quarter of the screen down, one eighth apart; each message window is
// deleted by the input loop's background work once its time is up.
#include <algorithm>

#include "graphics/text.h"
#include "platform/input.h"
#include "platform/video.h"
#include "winsys/dialog.h"
#include "winsys/window_manager.h"
#include "winsys/window_state.h"

namespace {

TimedMsgRing ring;
bool expiring = false; // timed_msg_expire is among the background functions

void watch(bool on) {
  if (on == expiring)
    return;
  if (on)
    background_add(timed_msg_expire);
  else
    background_remove(timed_msg_expire);
  expiring = on;
}

// Deletes the oldest message and frees its slot.
void drop_oldest() {
  const auto slot = static_cast<std::size_t>(ring.read);
  win_delete(ring.windows[slot]);
  ring.windows[slot] = -1;
  ring.read = (ring.read + 1) % TIMED_MSG_SLOTS;
  if (ring.read == ring.write) {
    // Empty: the next message starts again on the top row.
    ring.read = -1;
    ring.write = 0;
  }
}

} // namespace

void timed_msg_start() {
  const Rect& screen = screen_rect();
  const int height = screen.bottom - screen.top + 1;
  ring.write = 0;
  ring.read = -1;
  ring.timeout_ms = TIMED_MSG_TIMEOUT_MS;
  ring.center_x = (screen.right - screen.left + 1) / 2;
  ring.margin = height < 479 ? 10 : 16;
  ring.line_height = font_line_height() + 2 * ring.margin;
  for (int i = 0; i < TIMED_MSG_SLOTS; ++i)
    ring.rows[static_cast<std::size_t>(i)] = height / 4 + i * (height / 8);
  ring.windows.fill(-1);
  ring.shown_at.fill(0);
}

void timed_msg_stop() {
  while (ring.read >= 0)
    drop_oldest();
  ring.write = 0;
  watch(false);
}

int timed_msg_show(const char* text, int color) {
  if (!win_state.initialised || text == nullptr)
    return -1;
  if (ring.read == ring.write)
    drop_oldest(); // full: the oldest makes room
  const long long width = static_cast<long long>(font_text_width(text)) + 2LL * ring.margin;
  if (width > win_screen_width())
    return -1;
  const int w = static_cast<int>(width);
  const auto slot = static_cast<std::size_t>(ring.write);
  const int window =
      win_create(ring.center_x - w / 2, ring.rows[slot], w, ring.line_height, COLOR_PATTERN, WIN_ON_TOP);
  if (window < 0)
    return -1;
  dialog_frame(window);
  win_print_text(window, text, 0, ring.margin, ring.margin, color | TEXT_NO_FILL);
  win_redraw(window);
  ring.windows[slot] = window;
  ring.shown_at[slot] = clock_ms();
  if (ring.read < 0)
    ring.read = ring.write;
  ring.write = (ring.write + 1) % TIMED_MSG_SLOTS;
  watch(true);
  return window;
}

void timed_msg_expire() {
  while (ring.read >= 0 &&
         clock_elapsed(ring.shown_at[static_cast<std::size_t>(ring.read)]) >= ring.timeout_ms)
    drop_oldest();
  if (ring.read < 0)
    watch(false);
}

const TimedMsgRing& timed_msg_ring() {
  return ring;
}
