/*
 * Keeps one copy of the installed `PlatformHooks`. Each `hook_` call runs the installed function
 * when present; otherwise it returns the default: -1 for input and the pause window, 0 for the
 * cursor install, and nothing for the rest.
 */
#include "platform/hooks.h"

namespace {

PlatformHooks hooks{};

} // namespace

void platform_set_hooks(const PlatformHooks& installed) {
  hooks = installed;
}
void platform_clear_hooks() {
  hooks = PlatformHooks{};
}

int hook_process_input() {
  return hooks.process_input != nullptr ? hooks.process_input() : -1;
}

void hook_refresh_screen(const Rect& rect) {
  if (hooks.refresh_screen != nullptr)
    hooks.refresh_screen(rect);
}

int hook_cursor_install_default() {
  return hooks.cursor_install_default != nullptr ? hooks.cursor_install_default() : 0;
}

void hook_cursor_show() {
  if (hooks.cursor_show != nullptr)
    hooks.cursor_show();
}

void hook_cursor_release() {
  if (hooks.cursor_release != nullptr)
    hooks.cursor_release();
}

int hook_pause_window_create() {
  return hooks.pause_window_create != nullptr ? hooks.pause_window_create() : -1;
}

void hook_pause_window_delete(int window) {
  if (hooks.pause_window_delete != nullptr)
    hooks.pause_window_delete(window);
}

const char* hook_window_title() {
  // Both an absent hook and a null result give an empty title, so callers never receive null.
  const char* title = hooks.window_title != nullptr ? hooks.window_title() : nullptr;
  return title != nullptr ? title : "";
}
