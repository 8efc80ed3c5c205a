// Writing Windows bitmap files the way the autorun reads them: 8 bits per
// pixel, a 40-byte information header, the full 256-entry colour table
// (blue, green, red, 0) and the rows bottom-up, each padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int BMP_FILE_HEADER_BYTES = 14;
inline constexpr int BMP_INFO_HEADER_BYTES = 40;
inline constexpr int BMP_COLOUR_TABLE_BYTES = 256 * 4;

// Bytes of one stored row of an 8-bit picture `width` pixels wide.
constexpr int bmp_row_bytes(int width) {
  return (width + 3) & ~3;
}

// pixels: width x height indices, top row first, rows without gaps;
// palette: 768 bytes of 8-bit red, green, blue.
std::vector<std::uint8_t> bmp_encode(int width, int height, const std::uint8_t* pixels,
                                     const std::uint8_t* palette);
