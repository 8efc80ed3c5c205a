// The window manager's state, shared by the files of the module (start and
// stack, drawing, composition) and by the buttons, which walk the stack.
// Nothing outside winsys/ includes this header.
#pragma once

#include <array>
#include <cstdint>

#include "winsys/window_manager.h"

inline constexpr int WIN_SYSTEM_COLORS = 6;

struct WinState {
  bool initialised = false;
  unsigned init_flags = 0;
  WinModeFn mode_setter = nullptr;
  void (*video_shutdown)() = nullptr;

  // The z-order: slot 0 is window 0, higher slots are in front.
  std::array<Window*, WIN_MAX_WINDOWS> stack{};
  int count = 0;
  // Window id to slot, -1 for an id not in use.
  std::array<int, WIN_MAX_WINDOWS> slot_of{};

  // 15-bit colours of COLOR_SYS_1..COLOR_SYS_6.
  std::array<int, WIN_SYSTEM_COLORS> system_colors{};

  std::uint8_t* pattern = nullptr; // background pattern, owned
  int pattern_width = 0;
  int pattern_height = 0;
  int background_color = 0;
  // Window 0's pixels: a screen-sized picture in the background colour, so
  // that the bare screen is sent like any window, without a buffer per
  // refresh. Null until first needed (or when it cannot be had).
  std::uint8_t* background = nullptr;
  int background_filled = -1; // the colour the picture holds

  std::uint8_t* composition = nullptr; // screen-sized, with WIN_INIT_BUFFER
  bool double_buffering = false;
  bool in_full_refresh = false;
};

extern WinState win_state;

// The window of an id, or null (also before win_start and for ids out of
// range).
Window* win_lookup(int id);
// The slot of a live window.
inline int win_slot(const Window& window) {
  return win_state.slot_of[static_cast<std::size_t>(window.id)];
}
// Refreshes one window within the screen rectangle `rect`: to `target` (a
// picture of exactly `rect`) or, with none, to the screen with the cursor
// kept on top.
void win_refresh(Window& window, const Rect& rect, std::uint8_t* target);
// Frees the window's buffer, buttons and record (nothing is drawn).
void win_free_window(Window* window);
// Screen width and height of the current mode.
int win_screen_width();
int win_screen_height();
// True when the composition buffer is used for double buffering.
bool win_double_buffered();
// Returns the screen-sized background picture to the allocator.
void win_release_background();
