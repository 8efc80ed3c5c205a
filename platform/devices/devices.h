// The choice of the device backend, from a program's argument list:
//   -script=FILE  play FILE on the headless device (memory display, virtual
//                 clock); -idle=MS changes how long a run may stay without
//                 input once its script is used up (60000)
//   -display      with -script: play the script on the real display instead
//   -window       a window instead of the full screen; -scale=N enlarges it
// Without -script the real display (SDL2) is used. Other arguments are left
// to the program.
#pragma once

// Starts the chosen backend and makes it the device in use: 0, or -1 after a
// message on standard error naming the cause (a script that cannot be read,
// a bad option value, a display that cannot be opened). A program ends
// with status 1 then, before doing anything else.
//
// A program that is an ordinary desktop window (the disc's menu) asks for
// DevicesFor::desktop_window: on the real display a window of the surface's
// size in the middle of the desktop, with the desktop's own pointer, whose
// position the mouse reports as it is.
enum class DevicesFor : unsigned char { full_screen, desktop_window };
int devices_start(int count, const char* const* items, DevicesFor use = DevicesFor::full_screen);
void devices_stop();
