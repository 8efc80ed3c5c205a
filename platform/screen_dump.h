// The screen-dump hot key: what the screen shows, cursor included, written
// as an uncompressed 8-bit BMP "scr%.5d.bmp" under the first number whose
// file does not exist yet, in the program's current directory.
#pragma once

#include <cstdint>

// The size of the BMP headers and colour table before the pixels.
inline constexpr int BMP_PIXEL_OFFSET = 1078;

// Captures the screen through the refresh hook into a buffer and writes it
// with the palette last set. Silent on failure.
void screen_dump();
// Writes width x height pixels (rows `width` bytes apart, top row first)
// with a palette of 256 x (red, green, blue) in 0..63: 0, or -1 when all
// 100000 names are taken or the file cannot be created.
int screen_dump_write_bmp(int width, int height, const std::uint8_t* pixels, const std::uint8_t* palette);
