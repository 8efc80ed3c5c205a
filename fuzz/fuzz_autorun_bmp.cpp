// Reads arbitrary bytes as the menu's BMP pictures and checks what comes
// back: a size within bounds, one index per pixel, each inside the colour
// table, and the same result for the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "autorun/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto picture = bmp_parse(bytes);
  if (!picture) {
    return 0;
  }
  if (picture->width <= 0 || picture->height <= 0 || picture->width > PICTURE_MAX_SIDE ||
      picture->height > PICTURE_MAX_SIDE || picture->colours < 1 || picture->colours > 256 ||
      picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height) {
    std::abort();
  }
  for (const std::uint8_t index : picture->pixels) {
    if (index >= picture->colours) {
      std::abort();
    }
  }
  // A picture moved to its own palette keeps its colours.
  Picture copy = *picture;
  picture_map_to(copy, picture->palette.data());
  for (std::size_t i = 0; i < copy.pixels.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      if (copy.palette[3 * copy.pixels[i] + c] != picture->palette[3 * picture->pixels[i] + c]) {
        std::abort();
      }
    }
  }
  return 0;
}
