// Calls from the platform layer up into the window system and the cursor
// code. The floors above install their functions when the window system
// starts (win_start) and clear them when it stops; an absent hook does
// nothing and, where a result is expected, succeeds. This keeps every
// include pointing down a floor.
#pragma once

#include "platform/rect.h"

struct PlatformHooks {
  // The window system's buttons turn this pass's mouse activity into an
  // event code (win_process_input), or -1.
  int (*process_input)() = nullptr;
  // Copies the visible windows inside the rectangle to the screen through
  // screen_blit and puts the cursor on top where it overlaps
  // (win_refresh_screen).
  void (*refresh_screen)(const Rect& rect) = nullptr;

  // Colours the built-in 8x8 cursor and installs it as the shape, which
  // also tells the mouse its size and hot spot (pointer_set_geometry).
  // 0, or -1 when it cannot be installed.
  int (*cursor_install_default)() = nullptr;
  // Draws the cursor at the mouse's current place (pointer_show).
  void (*cursor_show)() = nullptr;
  // Frees the cursor's drawing buffer.
  void (*cursor_release)() = nullptr;

  // The "Paused" window with its "Done" button (which yields KEY_ESCAPE):
  // the window's identifier, or -1.
  int (*pause_window_create)() = nullptr;
  void (*pause_window_delete)(int window) = nullptr;

  // The window system's title text, the main window's name.
  const char* (*window_title)() = nullptr;
};

// Installs the hooks (a copy is kept); members left null are absent.
void platform_set_hooks(const PlatformHooks& hooks);
// Every hook absent again.
void platform_clear_hooks();

// The calls the platform modules make; each does the absent hook's default.
int hook_process_input();
void hook_refresh_screen(const Rect& rect);
int hook_cursor_install_default();
void hook_cursor_show();
void hook_cursor_release();
int hook_pause_window_create();
void hook_pause_window_delete(int window);
const char* hook_window_title();
