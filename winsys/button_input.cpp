// What the mouse does to the buttons: once per input cycle the windows are
// asked from the top down, and the first whose check takes the input ends
// the search; a modal window ends it too. A window's check turns the
// hot spot and this cycle's mouse event bits into at most one event code and
// one callback.
#include <algorithm>

#include "platform/mouse.h"
#include "winsys/button.h"
#include "winsys/button_state.h"
#include "winsys/window_state.h"

namespace {

// The window whose buttons handled input last, or -1.
int last_window = -1;

// The left and right bits of each kind are joined, so one test covers either mouse button.
constexpr int PRESS_BITS = MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN;
constexpr int HELD_BITS = MOUSE_LEFT_HELD | MOUSE_RIGHT_HELD;
constexpr int RELEASE_BITS = MOUSE_LEFT_UP | MOUSE_RIGHT_UP;

// The callback an ended check runs, with the button it belongs to.
struct Pending {
  // A null callback means the check ends with nothing to call.
  ButtonCallback callback = nullptr;
  int button_id = -1;
  // Taken from BUTTON_PASS_CODE; without it, end() drops the event code once the callback has run.
  bool pass_code = false;
};

Pending pending_of(const Button& b, ButtonCallback callback) {
  return Pending{callback, b.id, (b.flags & BUTTON_PASS_CODE) != 0};
}

bool disabled(const Button& b) {
  return (b.flags & BUTTON_DISABLED) != 0;
}
bool is_toggle(const Button& b) {
  return (b.flags & BUTTON_TOGGLE) != 0;
}
bool is_checked(const Button& b) {
  return (b.flags & BUTTON_CHECKED) != 0;
}

// The button rect is window-relative, so the window origin is added before the inclusive test. The
// mask is row-major with width right - left + 1: a 10-pixel-wide button hit 2 rows down and 5
// columns in reads mask[25].
bool hit(const Button& b, const Window& window, int x, int y) {
  const int left = b.rect.left + window.rect.left;
  const int top = b.rect.top + window.rect.top;
  const int right = b.rect.right + window.rect.left;
  const int bottom = b.rect.bottom + window.rect.top;
  if (x < left || x > right || y < top || y > bottom)
    return false;
  if (b.mask == nullptr)
    return true;
  return b.mask[(y - top) * (b.rect.right - b.rect.left + 1) + (x - left)] != 0;
}

// Drawn with the up image; per button_draw, a checked toggle still shows its down picture.
void draw_rest(Button& b, Window& window) {
  button_draw(b, window, b.up_image, true, nullptr, true);
}

// Before a button becomes checked: true when its group lets it.
bool group_check(Button& b) {
  ButtonGroup* group = b.group;
  if (group == nullptr)
    return true;
  if ((b.flags & BUTTON_RADIO) != 0) {
    if (group->checked_count > 0) {
      // Exclusive: every checked partner goes up; its up code is not returned.
      for (int i = 0; i < group->member_count; ++i) {
        Button* member = group->members[i];
        if (!is_checked(*member))
          continue;
        member->flags &= ~BUTTON_CHECKED;
        Window* window = nullptr;
        if (button_find(member->id, &window) != nullptr)
          button_draw(*member, *window, member->up_image, true, nullptr, true);
        if (member->up_cb != nullptr)
          member->up_cb(member->id, member->up_code);
      }
      group->checked_count = 0;
    }
  } else if (group->checked_count >= group->max_checked) {
    if (group->refusal_cb != nullptr)
      group->refusal_cb(b.id);
    return false;
  }
  // Counted only when not already checked, so re-checking does not raise the count twice.
  if (!is_checked(b))
    ++group->checked_count;
  return true;
}

void leave_group_count(Button& b) {
  // The guard keeps the count from going below zero.
  if (b.group != nullptr && b.group->checked_count > 0)
    --b.group->checked_count;
}

// The per-window check: 0 when the window took the input, -1 when not.
int check_window(Window& window, int& code) {
  if ((window.flags & WIN_HIDDEN) != 0)
    return -1;
  code = -1;
  Pending pending;
  // Every path that takes the input ends here. It records the window for button_last_window, then
  // runs the pending callback with the code. For example, an up code of 5 with PASS_CODE clear
  // reaches the callback, but the caller gets -1.
  const auto end = [&]() {
    last_window = window.id;
    if (pending.callback != nullptr) {
      pending.callback(pending.button_id, code);
      if (!pending.pass_code)
        code = -1;
    }
    return 0;
  };

  int x = 0;
  int y = 0;
  pointer_position(&x, &y);
  const Rect& r = window.rect;
  // With the pointer outside the window, only a window that still has a hover button takes the
  // input. An exit_code of -1 lets the search go on to lower windows.
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) {
    Button* former = window.hover_button;
    if (former == nullptr)
      return -1;
    code = former->exit_code;
    window.hover_button = nullptr;
    draw_rest(*former, window);
    if (code == -1)
      return -1;
    last_window = window.id;
    if (disabled(*former)) {
      code = -1;
      return 0;
    }
    pending = pending_of(*former, former->exit_cb);
    return end();
  }

  const int events = pointer_buttons();
  if ((events & MOUSE_LEFT_DOWN) != 0 && (window.flags & WIN_NO_CLICK_RAISE) == 0)
    win_show(window.id);
  // A cycle with no mouse events forgets the pressed button, so a later release over it sends
  // nothing.
  if (events == 0)
    window.pressed_button = nullptr;

  Button* start = window.buttons;
  // While the hover button is still under the pointer, the search starts at it. Buttons earlier in
  // the list (newer) cannot take over until the hover is left.
  if (Button* hover = window.hover_button; hover != nullptr) {
    if (!hit(*hover, window, x, y)) {
      if (!disabled(*hover)) {
        code = hover->exit_code;
        pending = pending_of(*hover, hover->exit_cb);
      }
      window.hover_button = nullptr;
      draw_rest(*hover, window);
      return end();
    }
    start = hover;
  } else if (Button* pressed = window.pressed_button; pressed != nullptr && hit(*pressed, window, x, y)) {
    // The mouse came back over the button it went down on, still held.
    if (!disabled(*pressed)) {
      code = pressed->enter_code;
      pending = pending_of(*pressed, pressed->enter_cb);
    }
    window.hover_button = pressed;
    draw_rest(*pressed, window);
    return end();
  }

  // The pointer has moved on from another window. That window's hover button gets its exit this
  // cycle, and this window's buttons wait for the next one.
  if (last_window != -1 && last_window != window.id) {
    Window* other = win_lookup(last_window);
    last_window = -1;
    if (other != nullptr && other->hover_button != nullptr) {
      Button* former = other->hover_button;
      if (!disabled(*former)) {
        code = former->exit_code;
        pending = pending_of(*former, former->exit_cb);
      }
      other->hover_button = nullptr;
      other->pressed_button = nullptr;
      draw_rest(*former, *other);
      return end();
    }
  }

  // The first enabled button under the pointer, newest first from the start point.
  Button* b = start;
  while (b != nullptr && (disabled(*b) || !hit(*b, window, x, y)))
    b = b->next;

  bool may_drag = true;
  if (b != nullptr) {
    if ((events & PRESS_BITS) != 0) {
      const bool left = (events & MOUSE_LEFT_DOWN) != 0;
      if (!left && (b->flags & BUTTON_RIGHT) == 0) {
        // A right press on a button that ignores the right button does
        // nothing at all, not even a drag.
        b = nullptr;
        may_drag = false;
      } else if (b == window.hover_button || b == window.pressed_button) {
        window.hover_button = b;
        window.pressed_button = b;
        const int down = left ? b->down_code : b->right_down_code;
        const int up = left ? b->up_code : b->right_up_code;
        ButtonCallback down_cb = left ? b->down_cb : b->right_down_cb;
        ButtonCallback up_cb = left ? b->up_cb : b->right_up_cb;
        bool refused = false;
        // A plain button passes through group_check on each press. A toggle-on-press flips its
        // checked state here. BUTTON_NO_UNCHECK keeps a checked one checked.
        if (!is_toggle(*b)) {
          refused = !group_check(*b);
          if (!refused) {
            code = down;
            pending = pending_of(*b, down_cb);
          }
        } else if ((b->flags & BUTTON_TOGGLE_ON_PRESS) != 0) {
          if (!is_checked(*b)) {
            refused = !group_check(*b);
            if (!refused) {
              code = down;
              pending = pending_of(*b, down_cb);
              b->flags |= BUTTON_CHECKED;
            }
          } else if ((b->flags & BUTTON_NO_UNCHECK) == 0) {
            leave_group_count(*b);
            code = up;
            pending = pending_of(*b, up_cb);
            b->flags &= ~BUTTON_CHECKED;
          }
        }
        // A refused press clears b but keeps may_drag, so a draggable window still moves.
        if (refused)
          b = nullptr;
        else
          button_draw(*b, window, b->down_image, true, nullptr, true);
      } else {
        // Pressed before the mouse was ever over it: nothing happens.
        b = nullptr;
        may_drag = false;
      }
    } else if (b == window.pressed_button && (events & RELEASE_BITS) != 0) {
      const bool left = (events & MOUSE_LEFT_UP) != 0;
      window.pressed_button = nullptr;
      window.hover_button = b;
      const int down = left ? b->down_code : b->right_down_code;
      const int up = left ? b->up_code : b->right_up_code;
      ButtonCallback down_cb = left ? b->down_cb : b->right_down_cb;
      ButtonCallback up_cb = left ? b->up_cb : b->right_up_cb;
      bool refused = false;
      if (!is_toggle(*b)) {
        code = up;
        pending = pending_of(*b, up_cb);
      } else if ((b->flags & BUTTON_TOGGLE_ON_PRESS) == 0) {
        if (!is_checked(*b)) {
          if (group_check(*b)) {
            code = down;
            pending = pending_of(*b, down_cb);
            b->flags |= BUTTON_CHECKED;
          } else {
            refused = true;
          }
        } else if ((b->flags & BUTTON_NO_UNCHECK) == 0) {
          leave_group_count(*b);
          code = up;
          pending = pending_of(*b, up_cb);
          b->flags &= ~BUTTON_CHECKED;
        }
      }
      // On refusal the button is drawn up and nothing is sent.
      if (refused) {
        button_draw(*b, window, b->up_image, true, nullptr, true);
        b = nullptr;
      } else {
        button_draw(*b, window, b->hover_image != nullptr ? b->hover_image : b->up_image, true, nullptr,
                    true);
      }
    } else if (window.hover_button == nullptr && events == 0) {
      window.hover_button = b;
      code = b->enter_code;
      pending = pending_of(*b, b->enter_cb);
      button_draw(*b, window, b->hover_image, true, nullptr, true);
    }
  }

  // Only the first cycle of a press starts a drag: the press bit is set and the held bit is not.
  const bool drag_press = (events & PRESS_BITS) != 0 && (events & HELD_BITS) == 0;
  if (may_drag && drag_press) {
    if (b == nullptr && (window.flags & WIN_DRAGGABLE) != 0) {
      win_drag_move(window.id);
    } else if (b != nullptr && (b->flags & BUTTON_DRAG_HANDLE) != 0) {
      // After the drag, the handle is looked up again by its id and drawn in the up state.
      const int id = b->id;
      win_drag_move(window.id);
      Window* owner = nullptr;
      if (Button* handle = button_find(id, &owner); handle != nullptr)
        button_draw(*handle, *owner, handle->up_image, true, nullptr, true);
    }
  }
  return end();
}

} // namespace

int win_process_input() {
  if (!win_state.initialised)
    return -1;
  int code = -1;
  // The search runs from the top slot down to slot 1, so slot 0 is never asked. The count check
  // skips slots that no longer exist if the count drops during the loop.
  for (int slot = win_state.count - 1; slot >= 1; --slot) {
    if (slot >= win_state.count)
      continue;
    Window& window = *win_state.stack[static_cast<std::size_t>(slot)];
    // A visible modal window ends the search even when it did not take the input, so windows below
    // never see the mouse.
    const bool modal = (window.flags & (WIN_MODAL | WIN_HIDDEN)) == WIN_MODAL;
    if (check_window(window, code) == 0 || modal)
      break;
  }
  return code;
}

int button_last_window() {
  // Before the window system is started this is always -1.
  return win_state.initialised ? last_window : -1;
}
