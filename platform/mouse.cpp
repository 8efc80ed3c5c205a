/*
 * Tracks the cursor and turns the device's two buttons into event bits for each input pass.
 * pointer_poll reads the device once. It turns an absolute position into a move of the hot spot,
 * or scales a relative move by the sensitivity, and passes the result to pointer_inject.
 * pointer_inject derives button events from the previous pass's events, moves the image's
 * top-left, keeps the hot spot on screen, and asks the hooks to redraw the old area and show the
 * cursor. Nothing moves or changes while the mouse doesn't exist or is hidden.
 */
#include "platform/mouse.h"

#include "platform/device.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/video.h"

#include <cstdint>

namespace {

struct MouseState {
  int exists = 0;
  int hidden = 1;
  int x = 0; // the cursor image's top-left on screen
  int y = 0;
  int hot_x = 0;
  int hot_y = 0;
  int width = 0;
  int height = 0;
  // The raw button bits of the last pass; events holds that pass's MOUSE_* bits.
  unsigned previous_buttons = 0;
  int events = 0;
  // When each button last reported DOWN; this is the base for the 250 ms repeat.
  std::uint32_t left_press_time = 0;
  std::uint32_t right_press_time = 0;
  double sensitivity = 1.0;
};

MouseState mouse;

// The hot spot stays on screen; the image may reach past the edges.
void keep_on_screen() {
  const Rect& screen = screen_rect();
  // For example, with a hot spot at (8,8) and the screen's left edge at 0, an x of -20 becomes -8.
  if (mouse.x + mouse.hot_x < screen.left)
    mouse.x = screen.left - mouse.hot_x;
  else if (mouse.x + mouse.hot_x > screen.right)
    mouse.x = screen.right - mouse.hot_x;
  if (mouse.y + mouse.hot_y < screen.top)
    mouse.y = screen.top - mouse.hot_y;
  else if (mouse.y + mouse.hot_y > screen.bottom)
    mouse.y = screen.bottom - mouse.hot_y;
}

// The bits of one button for this pass, from the events of the last one.
int button_events(int previous_events, bool down, int down_bit, int held_bit, int up_bit,
                  std::uint32_t& press_time) {
  // A press gives DOWN. If the button is still pressed next pass, it gives HELD, plus DOWN again
  // once more than 250 ms have passed since the last DOWN. A release after DOWN or HELD gives UP
  // for one pass, then 0.
  if ((previous_events & (down_bit | held_bit)) != 0) {
    if (!down)
      return up_bit;
    int events = held_bit;
    if (clock_elapsed(press_time) > MOUSE_REPEAT_MS) {
      events |= down_bit;
      press_time = clock_ms();
    }
    return events;
  }
  if (down) {
    press_time = clock_ms();
    return down_bit;
  }
  return 0;
}

// Truncation toward zero, as the float-to-int conversion does.
int scaled(int movement) {
  // For example, sensitivity 1.5 turns 3 into 4 and -3 into -4.
  return static_cast<int>(movement * mouse.sensitivity);
}

} // namespace

int pointer_start() {
  mouse.exists = 0;
  mouse.hidden = 1;
  if (hook_cursor_install_default() != 0)
    return -1;
  device().input_acquire(true);
  mouse.exists = 1;
  mouse.x = screen_rect().right / 2;
  mouse.y = screen_rect().bottom / 2;
  mouse.previous_buttons = 0;
  mouse.events = 0;
  mouse.left_press_time = clock_ms();
  mouse.right_press_time = mouse.left_press_time;
  return 0;
}

void pointer_stop() {
  device().input_acquire(false);
  hook_cursor_release();
  mouse.exists = 0;
}

void pointer_poll() {
  if (mouse.exists == 0 || mouse.hidden != 0)
    return;
  DeviceMouseState state{};
  if (!device().mouse_read(&state)) {
    // A failed read counts as no movement and no buttons, so any held button is reported released.
    pointer_inject(0, 0, 0);
    return;
  }
  int dx = 0;
  int dy = 0;
  if (state.absolute) {
    // A scripted run places the hot spot; sensitivity does not apply.
    dx = state.x - (mouse.x + mouse.hot_x);
    dy = state.y - (mouse.y + mouse.hot_y);
  } else {
    dx = scaled(state.dx);
    dy = scaled(state.dy);
  }
  pointer_inject(dx, dy, state.buttons & 3u);
}

void pointer_inject(int dx, int dy, unsigned buttons) {
  if (mouse.exists == 0 || mouse.hidden != 0)
    return;
  // On an idle pass events clear without running the state machine.
  if (dx == 0 && dy == 0 && buttons == 0 && mouse.previous_buttons == 0) {
    mouse.events = 0;
    mouse.previous_buttons = 0;
    return;
  }
  const int previous_events = mouse.events;
  mouse.previous_buttons = buttons;
  mouse.events = button_events(previous_events, (buttons & 1u) != 0, MOUSE_LEFT_DOWN, MOUSE_LEFT_HELD,
                               MOUSE_LEFT_UP, mouse.left_press_time) |
                 button_events(previous_events, (buttons & 2u) != 0, MOUSE_RIGHT_DOWN, MOUSE_RIGHT_HELD,
                               MOUSE_RIGHT_UP, mouse.right_press_time);
  if (dx != 0 || dy != 0) {
    Rect old{};
    pointer_rect(&old);
    mouse.x += static_cast<std::int16_t>(dx);
    mouse.y += static_cast<std::int16_t>(dy);
    keep_on_screen();
    // The old area is redrawn first, which erases the previous image before the cursor is shown at
    // its new place.
    hook_refresh_screen(old);
    hook_cursor_show();
  }
}

void pointer_position(int* x, int* y) {
  *x = mouse.x + mouse.hot_x;
  *y = mouse.y + mouse.hot_y;
}

int pointer_buttons() {
  return mouse.events;
}
int pointer_is_hidden() {
  return mouse.hidden;
}

int pointer_inside(int left, int top, int right, int bottom) {
  if (mouse.exists == 0)
    return 0;
  Rect cursor{};
  pointer_rect(&cursor);
  // Inclusive overlap of the two rectangles.
  return cursor.left <= right && cursor.right >= left && cursor.top <= bottom && cursor.bottom >= top ? 1 : 0;
}

int pointer_clicked_inside(int left, int top, int right, int bottom) {
  int x = 0;
  int y = 0;
  pointer_position(&x, &y);
  return x >= left && x <= right && y >= top && y <= bottom ? 1 : 0;
}

void pointer_rect(Rect* rect) {
  *rect = Rect{mouse.x, mouse.y, mouse.x + mouse.width - 1, mouse.y + mouse.height - 1};
}

void pointer_set_sensitivity(double sensitivity) {
  if (sensitivity > 0.0 && sensitivity < 2.0)
    mouse.sensitivity = sensitivity;
}

double pointer_sensitivity() {
  return mouse.sensitivity;
}

int pointer_exists() {
  return mouse.exists;
}
void pointer_set_hidden(int hidden) {
  mouse.hidden = hidden != 0 ? 1 : 0;
}

void pointer_set_geometry(int width, int height, int hot_x, int hot_y) {
  mouse.width = width;
  mouse.height = height;
  // Keeps the hot spot on the same screen point: moving the hot spot from (0,0) to (8,8) moves the
  // top-left by (-8,-8).
  mouse.x += mouse.hot_x - hot_x;
  mouse.y += mouse.hot_y - hot_y;
  mouse.hot_x = hot_x;
  mouse.hot_y = hot_y;
  keep_on_screen();
}
