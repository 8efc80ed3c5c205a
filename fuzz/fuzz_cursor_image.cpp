// Loads arbitrary bytes as a cursor picture (a PCX), finds its hot spot and
// installs it as the cursor shape, then returns to the built-in cursor. The
// hot spot must be the first non-zero pixel (or one row below a blank
// picture) and the shape must be the picture itself.
#include <cstdint>
#include <cstdlib>

#include "foundation/track_memory.h"
#include "graphics/mousemgr.h"
#include "graphics/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t palette[768];
  int width = 0, height = 0;
  std::uint8_t* pixels = pcx_load_memory({data, size}, &width, &height, palette);
  if (pixels == nullptr)
    return 0;
  int x = -1, y = -1;
  pointer_find_hot_spot(pixels, width, height, &x, &y);
  const long index = static_cast<long>(y) * width + x;
  if (x < 0 || x >= width || y < 0 || y > height)
    std::abort();
  for (long i = 0; i < index; ++i) {
    if (pixels[i] != 0)
      std::abort();
  }
  if (y < height && pixels[index] == 0)
    std::abort();
  if (y == height && x != 0)
    std::abort();
  if (pointer_set_image(pixels, width, height, width, x, y, 0) != 0)
    std::abort();
  const PointerShape shape = pointer_shape();
  if (shape.image != pixels || shape.width != width || shape.hot_x != x || shape.hot_y != y)
    std::abort();
  pointer_show(); // no mouse: draws nothing
  if (pointer_install_default() != 0)
    std::abort();
  track_free(pixels, "fuzz", __LINE__);
  return 0;
}
