/*
 * Holds the activation flag and whether the main window exists in file-local variables;
 * main_window_proc sets the flag, switches input and repaints through the window-system hooks on
 * each message.
 */
#include "platform/app.h"

#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/video.h"

#include <cstdlib>

namespace {

int active = 1;
bool main_window = false;

} // namespace

int app_active() {
  return active;
}
void app_set_active(int flag) {
  active = flag;
}

int main_window_create() {
  if (main_window)
    return 0;
  // A failed create leaves main_window false, so the next call asks the device again.
  if (device().window_create(hook_window_title()) != 0)
    return -1;
  main_window = true;
  return 0;
}

void main_window_forget() {
  main_window = false;
}

void main_window_proc(const WindowEvent& event) {
  switch (event.kind) {
  case WindowEventKind::destroy:
    std::exit(0);
  case WindowEventKind::paint:
    hook_refresh_screen(Rect{event.left, event.top, event.right, event.bottom});
    break;
  case WindowEventKind::activate:
    active = 1;
    input_activate(1);
    hook_refresh_screen(screen_rect());
    break;
  case WindowEventKind::deactivate:
    active = 0;
    input_activate(0);
    break;
  }
}
