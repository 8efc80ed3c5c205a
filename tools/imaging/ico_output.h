// Writing an icon file with one 8-bit picture: the directory (reserved 0,
// type 1, one 16-byte entry) and the image as Windows keeps icon bits: an
// information header with twice the height, the 256-entry colour table,
// the colour rows bottom-up, then the 1-bit mask rows bottom-up (a set bit
// lets the background show), each row padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int ICO_DIRECTORY_BYTES = 6 + 16;

// Bytes of one stored row of the 1-bit mask.
constexpr int ico_mask_row_bytes(int width) {
  return ((width + 31) / 32) * 4;
}

// pixels: width x height indices, top row first; transparent: width x
// height flags (non-zero = background shows); palette: 768 bytes of red,
// green, blue. Width and height at most 256 (stored as 0 when 256).
std::vector<std::uint8_t> ico_encode(int width, int height, const std::uint8_t* pixels,
                                     const std::uint8_t* transparent, const std::uint8_t* palette);
