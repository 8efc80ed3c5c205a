#include "platform/pixel_convert.h"

#include <cstddef>
#include <cstring>

namespace {

// One row: eight indices are read as one 64-bit word and looked up one by
// one; the table lookups, not the reads, bound the speed.
void convert_row(const std::uint8_t* source, std::uint32_t* destination, int width,
                 const std::uint32_t* palette) {
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    std::uint64_t indices;
    std::memcpy(&indices, source + i, 8);
    std::uint32_t out[8];
    for (int k = 0; k < 8; ++k)
      out[k] = palette[(indices >> (8 * k)) & 0xff];
    std::memcpy(destination + i, out, sizeof out);
  }
  for (; i < width; ++i)
    destination[i] = palette[source[i]];
}

} // namespace

void pixel_convert_xrgb(const std::uint8_t* source, int source_pitch, std::uint32_t* destination,
                        int destination_pitch, int width, int height, const std::uint32_t* palette) {
  if (width <= 0 || height <= 0)
    return;
  auto* out = reinterpret_cast<std::uint8_t*>(destination);
  for (int row = 0; row < height; ++row)
    convert_row(source + std::ptrdiff_t{row} * source_pitch,
                reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t{row} * destination_pitch), width,
                palette);
}
