// The mouse: once per input pass the movement and the two buttons are read,
// the movement scaled by the sensitivity and added to the cursor position
// (the hot spot is kept on screen), and the buttons turned into event bits
// for this pass with a 250 ms repeat of the pressed event.
#pragma once

#include "platform/rect.h"

inline constexpr int MOUSE_LEFT_DOWN = 0x01;
inline constexpr int MOUSE_RIGHT_DOWN = 0x02;
inline constexpr int MOUSE_LEFT_HELD = 0x04;
inline constexpr int MOUSE_RIGHT_HELD = 0x08;
inline constexpr int MOUSE_LEFT_UP = 0x10;
inline constexpr int MOUSE_RIGHT_UP = 0x20;
// Held button reporting its pressed event again after this long.
inline constexpr unsigned MOUSE_REPEAT_MS = 250;

// 0, or -1 when the built-in cursor cannot be installed. The cursor starts
// hidden with its image's top-left at the middle of the screen.
int pointer_start();
void pointer_stop();
// Reads the device once (nothing while the cursor is hidden).
void pointer_poll();
// The work half of pointer_poll: movement and raw buttons (bit 0 left,
// bit 1 right).
void pointer_inject(int dx, int dy, unsigned buttons);

// The hot spot's screen position.
void pointer_position(int* x, int* y);
// This pass's MOUSE_* bits.
int pointer_buttons();
int pointer_is_hidden();
// 1 when the cursor image's rectangle overlaps the inclusive rectangle
// (0 without a mouse).
int pointer_inside(int left, int top, int right, int bottom);
// 1 when the hot spot lies inside the inclusive rectangle.
int pointer_clicked_inside(int left, int top, int right, int bottom);
// The cursor image's screen area.
void pointer_rect(Rect* rect);
// Values outside the open interval (0, 2.0) are ignored.
void pointer_set_sensitivity(double sensitivity);
double pointer_sensitivity();

// For the cursor code above: whether the mouse exists, the hidden flag, and
// a new shape's size and hot spot (the hot spot stays where it was on
// screen, kept on screen).
int pointer_exists();
void pointer_set_hidden(int hidden);
void pointer_set_geometry(int width, int height, int hot_x, int hot_y);
