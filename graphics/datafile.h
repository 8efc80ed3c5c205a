// Pictures by name: PCX files through the archive layer, their palette kept
// in one shared buffer, optionally translated to the palette on screen.
#pragma once

#include <cstdint>

// The palette of the last PCX file that carried one: 256 entries of 8-bit
// red, green, blue.
std::uint8_t* image_palette();

// The name must end in ".pcx" (any case); the palette goes to image_palette.
// Pixel buffer of the tracked allocator, or null.
std::uint8_t* image_load(const char* name, int* width, int* height);
// image_load, then every pixel but index 0 replaced by the screen's nearest
// entry to its colour in the file's palette (color_table).
std::uint8_t* image_load_remapped(const char* name, int* width, int* height);
// The translation alone: map[0] = 0, map[i] = the colour table's entry for
// palette entry i's colour.
void image_remap(std::uint8_t* pixels, long count, const std::uint8_t* palette8);
