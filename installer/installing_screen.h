// The installing screen: its picture, then the installing sequence
// (installing.h) with the progress bar over that picture.
#pragma once

// Shows [Installing] Background, runs the installing sequence and returns
// SCREEN_QUIT after a cancel (the installation rolled back), else
// SCREEN_GO_ON; the result is also left in installer.screen_result.
int screen_installing();
