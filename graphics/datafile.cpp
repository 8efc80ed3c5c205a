/*
 * Loads PCX pictures by name into the tracked allocator, keeping each file's palette in one module
 * buffer that image_palette returns, and can translate the pixels to screen colours.
 * image_load_remapped runs image_load and then image_remap, so the remap always uses the palette
 * of the picture it has just loaded.
 */
#include "graphics/datafile.h"

#include <cstring>

#include "graphics/color.h"
#include "graphics/pcx.h"

namespace {

std::uint8_t g_image_palette[768];

// Only the extension "pcx", in any case, passes. The loop also compares the terminator, so "a.PCX"
// passes while "a.pcxx" fails at the fourth character.
bool has_pcx_extension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr)
    return false;
  const char* ext = dot + 1;
  constexpr char pcx[] = "pcx";
  for (int i = 0; i < 4; ++i) {
    const char c = (ext[i] >= 'A' && ext[i] <= 'Z') ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
    if (c != pcx[i])
      return false;
  }
  return true;
}

} // namespace

std::uint8_t* image_palette() {
  return g_image_palette;
}

std::uint8_t* image_load(const char* name, int* width, int* height) {
  if (name == nullptr || !has_pcx_extension(name))
    return nullptr;
  return pcx_load(name, width, height, g_image_palette);
}

void image_remap(std::uint8_t* pixels, long count, const std::uint8_t* palette8) {
  std::uint8_t map[256];
  map[0] = 0;
  for (int i = 1; i < 256; ++i) {
    const std::uint8_t* entry = palette8 + 3 * i;
    // Keeps the top five bits of each channel as a 15-bit index. Entry (255, 128, 0) gives 31<<10
    // | 16<<5 | 0 = 32256.
    map[i] = color_table[((entry[0] >> 3) << 10) | ((entry[1] >> 3) << 5) | (entry[2] >> 3)];
  }
  for (long i = 0; i < count; ++i)
    pixels[i] = map[pixels[i]];
}

std::uint8_t* image_load_remapped(const char* name, int* width, int* height) {
  int w = 0, h = 0;
  std::uint8_t* pixels = image_load(name, &w, &h);
  if (pixels == nullptr)
    return nullptr;
  image_remap(pixels, static_cast<long>(w) * h, g_image_palette);
  if (width != nullptr)
    *width = w;
  if (height != nullptr)
    *height = h;
  return pixels;
}
