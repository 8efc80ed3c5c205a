// The installer on the full screen: the stages that start the window
// system and the main window, show the loading text and the cursor, load
// the drive lists, the anti-aliased fonts and the widgets, run the three
// screens over the background and take it all down again; and the front
// end that shows the installer's messages, questions and progress bar in
// the window system and reads its input through input_get.
//
// The device the window system draws on is chosen by the program before
// the run (platform/devices).
#pragma once

#include "installer/front_end.h"
#include "installer/main.h"

// The video mode and window-system flags the installer starts with:
// 640 x 480 at 8 bits per pixel.
inline constexpr int FULL_SCREEN_MODE = 1;
inline constexpr unsigned FULL_SCREEN_INIT_FLAGS = 1;

// The name of the main window, which covers the screen.
inline constexpr const char* MAIN_WINDOW_NAME = "Main";

// The stages of a full-screen run, for installer_set_stages.
const InstallerStages& full_screen_stages();

// The front end over the window system; installed by the display_start
// stage and replaced by the console front end when the display stops.
const FrontEnd& full_screen_front_end();
