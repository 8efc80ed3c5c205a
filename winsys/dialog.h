// Modal boxes of the window system: a message box with a "Done" button and
// a question box with "Yes" and "No". Each box is an ordinary window on top
// of every other, modal, with the dialog frame, one line of text and text
// buttons; it runs its own input_get loop until answered and deletes its
// window before it returns.
//
// Also the ring of timed message windows: up to five one-line messages on
// rows of their own, each deleted after the time-out (the oldest makes room
// when a sixth arrives), started and stopped with the window system.
#pragma once

#include <array>
#include <cstdint>

// Box colours (32 bits): with bits 8-15 clear the low 8 bits are a palette
// index, otherwise the low 16 bits are a system colour (COLOR_SYS_1..6).
// Bits 16-31 are text flags handed to the text printer unchanged.

// Shows `text` at (x, y) with a "Done" button and waits for Escape or the
// button: 0, or -1 when the window system is not started, the text is null
// or the box cannot be created (a text wider than the screen makes a box
// wider than the screen: it is not wrapped).
int msg_box(const char* text, int x, int y, int color);
// Shows `text` with "Yes" and "No": 1 for yes (the button, Return, space,
// "y", "Y"), 0 for no (the button, Escape, "n", "N"), -1 as msg_box.
int yes_no_box(const char* text, int x, int y, int color);
// Draws the dialog frame into the window's buffer (not to the screen): a
// lightened 5-pixel border, a black outline and two shaded boxes, raised
// outside and sunken inside.
void dialog_frame(int window);

// Minimum text widths of the boxes (the box is 16 pixels wider still).
inline constexpr int MSG_BOX_MIN_WIDTH = 80;
inline constexpr int YES_NO_BOX_MIN_WIDTH = 144;

// --- timed messages -------------------------------------------------------

inline constexpr int TIMED_MSG_SLOTS = 5;
inline constexpr std::uint32_t TIMED_MSG_TIMEOUT_MS = 3000;

struct TimedMsgRing {
  int write = 0; // the slot the next message takes
  int read = -1; // the oldest message's slot, -1 when the ring is empty
  std::uint32_t timeout_ms = 0;
  int center_x = 0;
  int margin = 0;
  int line_height = 0;                        // a message window's height: the font's line and two margins
  std::array<int, TIMED_MSG_SLOTS> rows{};    // top of each slot's window
  std::array<int, TIMED_MSG_SLOTS> windows{}; // window id, -1 when the slot is free
  std::array<std::uint32_t, TIMED_MSG_SLOTS> shown_at{};
};

// Called by win_start (after the display is open) and win_stop.
void timed_msg_start();
void timed_msg_stop();
// Shows one line of text centred on the next row for the time-out: the
// window id, or -1 (not started, null text, no window). A full ring deletes
// its oldest message first.
int timed_msg_show(const char* text, int color);
// Deletes the messages whose time is up (also run by input_get while any
// message is shown).
void timed_msg_expire();
const TimedMsgRing& timed_msg_ring();
