// The colours text is drawn with, taken from the colour tables: the shadow's
// black and the blend table of a text colour (16 rows of 256 entries, row
// n = level n over every background colour).
#pragma once

#include <cstdint>

// color_table[0], the colour the shadow is drawn in.
std::uint8_t text_shadow_color();
// Takes a reference on the colour's blend table; null when it cannot be had.
const std::uint8_t* text_blend_take(std::uint8_t color);
// Gives the reference back.
void text_blend_give(std::uint8_t color);
