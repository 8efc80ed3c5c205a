// Translucent panels and bevelled edges: a panel is a window whose pixels
// start as a darkened copy of what lies under it, framed by a raised
// three-pixel border; buttons on it are cut from the panel itself with a
// raised picture at rest and a sunken one while held.
#pragma once

#include <cstdint>

// Brightness factors of the edges.
inline constexpr double BEVEL_LIGHT = 1.3;
inline constexpr double BEVEL_SHADE = 0.8;
inline constexpr double BEVEL_DARK = 0.5;

// The intensity_table column of a brightness factor: floor(f * 65536) >> 9,
// held to the table.
int bevel_column(double factor);

// Brightens or darkens the four edges of a rectangle of an 8-bit buffer
// through intensity_table: top and left with f1, bottom and right with f2
// (corners are changed twice). f1 > f2 looks raised, f1 < f2 sunken.
void bevel_rect(std::uint8_t* buffer, int pitch, int x, int y, int w, int h, double f1, double f2);
// n nested bevel_rects, the i-th at (x + i, y + i), (w - 2i) x (h - 2i).
void bevel_frame(std::uint8_t* buffer, int pitch, int x, int y, int w, int h, int n, double f1, double f2);

// Creates the named window `name` at (x, y), w x h, with `flags`, holding
// the current window's pixels under it mapped through the translucency's
// intensity column, and a raised three-pixel border. The current window
// stays current. 1, or 0 when the window could not be made.
int translucent_panel(const char* name, int x, int y, int w, int h, double translucency, unsigned flags);

// A named button of the current window cut from its pixels at (x, y),
// w x h: raised at rest, sunken while held. `pitch` is the window's width.
// 1, or 0 when the button could not be made or lies outside the window.
int bevel_button(const char* name, int x, int y, int w, int h, unsigned flags, int pitch);
