// The program's one main window and the activation flag. The window never
// draws by itself: the window system keeps the whole screen image in memory
// and sends it to the display again when the window procedure asks.
#pragma once

#include "platform/device.h"

// 1 while the program is the active application. It is 1 from the start
// (the program is active when it begins) and then follows the last
// activation message.
int app_active();
void app_set_active(int active);

// Creates the main window through the device, named by the window system's
// title: 0 (also when it already exists) or -1.
int main_window_create();
// Forgets the main window, so that the next main_window_create asks the
// device again (after a change of device).
void main_window_forget();

// The window procedure over the device's window messages:
// - activate: app_active 1, input switched on, the whole screen repainted
//   (the display lost its content while the program was inactive);
// - deactivate: app_active 0, input switched off;
// - paint: the rectangle repainted;
// - destroy: the program ends normally with status 0 (exit handlers run).
void main_window_proc(const WindowEvent& event);
