/*
 * Turns key and mouse events into button commands for the menu window, returning a button's id
 * when it is pressed and 0 otherwise. Both entry points update focus, capture, key_held, pointer
 * position and dirty on the AutorunWindow. Shift and alt states and the last mouse buttons are
 * kept in file-level variables that every window shares. A left press over a button captures it
 * until release. While a capture is held, keys other than Space and the modifiers are ignored.
 */
#include "autorun/menu_input.h"

#include "autorun/autorun_window.h"

namespace {

struct Modifiers {
  bool shift_left = false, shift_right = false, alt_left = false, alt_right = false;
};
Modifiers modifiers;
unsigned last_buttons = 0;

bool takes_input(const PictureButton& b) {
  return b.created && b.visible && b.enabled;
}

void move_focus(AutorunWindow& w, int step) {
  int at = w.focus;
  for (int tries = 0; tries < BUTTON_COUNT; ++tries) {
    // With no focus, a forward step starts at 0 and a backward step at the last slot. Otherwise
    // adding BUTTON_COUNT keeps the sum non-negative before the modulo: at 0 with step -1 this
    // gives BUTTON_COUNT - 1. After BUTTON_COUNT tries without a usable button, the focus stays as
    // it was.
    at = at < 0 ? (step > 0 ? 0 : BUTTON_COUNT - 1) : (at + step + BUTTON_COUNT) % BUTTON_COUNT;
    if (takes_input(w.buttons[at])) {
      w.focus = at;
      w.key_held = false;
      w.dirty = true;
      return;
    }
  }
}

} // namespace

int menu_button_at(const AutorunWindow& w, int x, int y) {
  // Counting down makes the later of two overlapping buttons win.
  for (int i = BUTTON_COUNT - 1; i >= 0; --i) {
    if (takes_input(w.buttons[i]) && button_contains(w.buttons[i], x, y)) {
      return i;
    }
  }
  return -1;
}

int menu_key(AutorunWindow& w, std::uint8_t code, bool pressed) {
  switch (code) {
  case KEY_LSHIFT:
    modifiers.shift_left = pressed;
    return 0;
  case KEY_RSHIFT:
    modifiers.shift_right = pressed;
    return 0;
  case KEY_LALT:
    modifiers.alt_left = pressed;
    return 0;
  case KEY_RALT:
    modifiers.alt_right = pressed;
    return 0;
  default:
    break;
  }
  const bool focused = w.focus >= 0 && takes_input(w.buttons[w.focus]);
  if (code == KEY_SPACE) {
    if (pressed && focused && w.captured < 0) {
      w.key_held = true;
      w.dirty = true;
    } else if (!pressed && w.key_held) {
      w.key_held = false;
      w.dirty = true;
      return focused ? w.buttons[w.focus].id : 0;
    }
    return 0;
  }
  if (!pressed || w.captured >= 0) {
    return 0;
  }
  switch (code) {
  case KEY_TAB:
    move_focus(w, modifiers.shift_left || modifiers.shift_right ? -1 : 1);
    break;
  case KEY_RIGHT:
  case KEY_DOWN:
    move_focus(w, 1);
    break;
  case KEY_LEFT:
  case KEY_UP:
    move_focus(w, -1);
    break;
  case KEY_RETURN:
  case KEY_PAD_ENTER:
    return focused ? w.buttons[w.focus].id : 0;
  case KEY_F4:
    if (modifiers.alt_left || modifiers.alt_right) {
      w.closing = true;
    }
    break;
  default:
    break;
  }
  return 0;
}

int menu_mouse(AutorunWindow& w, int x, int y, unsigned buttons) {
  const bool moved = x != w.pointer_x || y != w.pointer_y;
  w.pointer_x = x;
  w.pointer_y = y;
  // Only bit 0 counts. Comparing it with last_buttons turns the state into press and release
  // edges.
  const bool down = (buttons & 1) != 0;
  const bool was_down = (last_buttons & 1) != 0;
  last_buttons = buttons;
  int command = 0;
  if (down && !was_down) {
    const int at = menu_button_at(w, x, y);
    if (at >= 0) {
      w.captured = at;
      w.focus = at;
      w.key_held = false;
      w.dirty = true;
    }
  } else if (!down && was_down && w.captured >= 0) {
    const PictureButton& b = w.buttons[w.captured];
    // The command fires only when the release lands on the captured button, and the capture ends
    // either way.
    if (takes_input(b) && button_contains(b, x, y)) {
      command = b.id;
    }
    w.captured = -1;
    w.dirty = true;
  } else if (moved && w.captured >= 0) {
    w.dirty = true;
  }
  return command;
}
