// Writing 8-bit run-length PCX files (version 5, one plane, even bytes per
// line, the 256-colour palette after the marker byte 12).
#pragma once

#include <cstdint>
#include <vector>

// pixels: width x height indices, rows without gaps; palette: 768 bytes of
// 8-bit red, green, blue.
std::vector<std::uint8_t> pcx_encode(int width, int height, const std::uint8_t* pixels,
                                     const std::uint8_t* palette);
