// The device of a real display through SDL2: full screen by default with the
// 8-bit image scaled to the display keeping a 4:3 shape, or a window. It
// shows only what changed, at most once a display refresh, from the message
// pass; relative mouse mode while input is acquired; focus loss and regain
// and the window's closing come out as window events. It installs the
// presenters of os/ for message boxes (SDL's) and sound (SDL's audio).
//
// Given a script, it plays it through SDL's own event queue (keys as SDL key
// events, the mouse as SDL motion and button events, focus as window
// events), alongside whatever real input arrives, and `shot` reads back
// what the renderer shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device.h"
#include "platform/script.h"

struct SdlOptions {
  bool window = false; // a window instead of the full screen
  int scale = 1;       // a window: the image enlarged this many times (1..8)
  // The desktop's pointer stays: no relative mode, the window opens in the
  // middle of the desktop, and the mouse reports where the pointer is on
  // the image (absolute) instead of how far it moved.
  bool desktop_pointer = false;
  std::optional<Script> script;
  std::uint32_t idle_ms = 60000;
};

// Opens SDL's video; false with `error` naming the cause when the display
// cannot be opened. On success the SDL device is the one in use.
bool sdl_start(SdlOptions options, std::string& error);
// Closes everything and returns to the null device.
void sdl_stop();

const Device& sdl_device();

// Shows what changed on the surface now, without waiting for the next
// display refresh.
void sdl_present_now();
