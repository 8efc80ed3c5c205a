// PCX pictures as they are, with their own palette (a grey ramp when the
// file carries none).
#include <cstring>

#include "foundation/track_memory.h"
#include "graphics/pcx.h"
#include "tools/gfxview/renderer.h"

namespace {

// Takes a file named with a .pcx suffix, or one at least a header long whose byte 0 is 10 and byte
// 2 is 1, the same manufacturer and run-length values pcx_encode writes.
bool accepts(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return name_ends_with(path, ".pcx") ||
         (bytes.size() >= PCX_HEADER_BYTES && bytes[0] == 10 && bytes[2] == 1);
}

// Sets entry i to grey (i, i, i) before loading. The loader is given this same palette buffer, so
// any entries it leaves alone keep the ramp.
bool render(const std::vector<std::uint8_t>& bytes, Canvas& canvas, std::string& error) {
  for (int i = 0; i < 256; ++i)
    std::memset(&canvas.palette[3 * i], i, 3);
  int width = 0, height = 0;
  std::uint8_t* pixels = pcx_load_memory(bytes, &width, &height, canvas.palette.data());
  if (pixels == nullptr) {
    error = "damaged PCX file (short, truncated or inconsistent header)";
    return false;
  }
  // The canvas is sized to what the loader reported and filled with index 0. It then takes width x
  // height bytes of the returned pixels, after which that buffer is handed to track_free.
  canvas.resize(width, height, 0);
  std::memcpy(canvas.pixels.data(), pixels, canvas.pixels.size());
  track_free(pixels, "gfxview", __LINE__);
  return true;
}

} // namespace

const GfxRenderer gfx_render_pcx{.kind = "PCX picture",
                                 .accepts = accepts,
                                 .render = render,
                                 .help = "*.pcx      a PCX picture with its own palette"};
