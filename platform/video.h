// The display: one 8-bit surface of the current mode with its 256-entry
// palette. There is no back buffer; the window system composes the screen in
// its own buffer and hands each changed rectangle to screen_blit.
#pragma once

#include "platform/rect.h"

#include <cstdint>

// The whole screen of the current mode, {0, 0, width-1, height-1}.
const Rect& screen_rect();

// Copies w x h pixels at (sx, sy) of an 8-bit buffer (rows `pitch` bytes
// apart; `buffer_height` is not used) to (dx, dy) of the screen.
using ScreenBlitFn = void (*)(const std::uint8_t* buffer, int pitch, int buffer_height, int sx, int sy, int w,
                              int h, int dx, int dy);

// The blitters in use. video_init selects the 8-bit copy for both the
// screen and the cursor; there is no transparent screen blitter in 8-bit
// modes (null). The screen dump swaps them for a while.
extern ScreenBlitFn screen_blit;
extern ScreenBlitFn cursor_blit;
extern ScreenBlitFn cursor_blit_transparent;

// Cuts a copy of w x h pixels from (sx, sy) to (dx, dy) down to the part
// that lands on the screen; false when nothing does. Callers keep to the
// screen, so this changes nothing for them; it only keeps a stray rectangle
// from writing outside the display.
bool screen_clip(int* sx, int* sy, int* w, int* h, int* dx, int* dy);

// The 8-bit blitter video_init selects: nothing while the program is
// inactive; a lost surface is restored and the copy tried again.
void screen_blit_8(const std::uint8_t* buffer, int pitch, int buffer_height, int sx, int sy, int w, int h,
                   int dx, int dy);

// Main window, display mode, grey-ramp palette, screen_rect, SIMD copies,
// blitters: 0 or -1.
int video_init(int width, int height, int bits_per_pixel);
// Releases the display and returns the desktop to its mode; harmless when
// nothing is open.
void video_exit();
// The display part of video_init: 0 or -1. Only 8 bits per pixel exist.
int video_dd_init(int width, int height, int bits_per_pixel);

// The mode initialisers by mode number (0..11): each calls video_init with
// its size and 8 bits per pixel, or fails with -1 (modes 2, 4, 6, 8, 10).
using VideoModeFn = int (*)();
inline constexpr int VIDEO_MODE_COUNT = 12;
VideoModeFn video_mode(int mode);
// The screen size of a mode number: 0, or -1 for a mode that fails (its
// size is still given) or does not exist (0 x 0).
int video_mode_size(int mode, int& width, int& height);

// Sets the palette from 256 entries of red, green, blue in 0..63; the
// display receives each component times 4. Ignored while no display is open.
void video_set_palette(const std::uint8_t* palette);
// The palette as last set (6-bit components), which the screen dump writes;
// the grey ramp right after video_init.
const std::uint8_t* video_palette();
