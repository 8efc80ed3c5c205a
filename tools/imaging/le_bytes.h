// Little-endian fields and the shared pieces of the Windows bitmap formats
// (bitmap files and icons carry the same information header and colour
// table).
#pragma once

#include <cstdint>
#include <vector>

inline void put_le16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void put_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_le16(out, value & 0xFFFF);
  put_le16(out, value >> 16);
}

// BITMAPINFOHEADER of an uncompressed picture with a full 256-entry table
// (bits 8); `height` is stored as given (an icon stores twice its height).
inline void put_bitmap_info(std::vector<std::uint8_t>& out, int width, int height, int bits,
                            std::uint32_t image_bytes) {
  constexpr std::uint32_t PIXELS_PER_METRE = 2835; // 72 dots per inch
  put_le32(out, 40);
  put_le32(out, static_cast<std::uint32_t>(width));
  put_le32(out, static_cast<std::uint32_t>(height));
  put_le16(out, 1);
  put_le16(out, static_cast<std::uint32_t>(bits));
  put_le32(out, 0); // BI_RGB
  put_le32(out, image_bytes);
  put_le32(out, PIXELS_PER_METRE);
  put_le32(out, PIXELS_PER_METRE);
  put_le32(out, 256); // colours used
  put_le32(out, 0);   // all important
}

// 256 entries of blue, green, red, 0 from 768 bytes of red, green, blue.
inline void put_colour_table(std::vector<std::uint8_t>& out, const std::uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    out.push_back(palette[3 * i + 2]);
    out.push_back(palette[3 * i + 1]);
    out.push_back(palette[3 * i]);
    out.push_back(0);
  }
}
