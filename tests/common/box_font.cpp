/*
 * Builds in memory a font file of 128 glyphs. It starts with a 20-byte header holding the count,
 * the height and the value 1; bytes 12 to 19 stay zero. An 8-byte width-and-offset pair follows
 * for each glyph, then one byte per glyph row.
 */
#include "common/box_font.h"

#include <cstddef>

namespace test_support {

std::string box_font(int height) {
  constexpr int count = 128;
  std::string bytes(20 + 8 * count + static_cast<std::size_t>(count * height), '\0');
  auto put32 = [&](std::size_t at, int value) {
    for (int k = 0; k < 4; ++k)
      bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  put32(0, count);
  put32(4, height);
  put32(8, 1);
  for (int c = 0; c < count; ++c) {
    put32(20 + 8 * static_cast<std::size_t>(c), BOX_GLYPH_WIDTH);
    put32(24 + 8 * static_cast<std::size_t>(c), c * height);
    for (int row = 0; row < height; ++row) {
      const bool edge = row == 0 || row == height - 1;
      // 0xFC sets the top six bits, a full edge row, and 0x84 sets only the first and sixth, the
      // box's two sides.
      const unsigned bits = c == ' ' ? 0u : edge ? 0xFCu : 0x84u; // 6 pixels, most significant first
      bytes[20 + 8 * count + static_cast<std::size_t>(c * height + row)] = static_cast<char>(bits);
    }
  }
  return bytes;
}

} // namespace test_support
