// Loads arbitrary bytes as a colour table file. A file is taken only at the
// two sizes the format has (palette and colour table, up to three stray tag
// bytes; or everything after a "CWEN" tag); anything else changes nothing.
// Taken files leave unusable entries black and never chosen by the mixes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/color.h"

namespace {

const std::uint8_t* g_data;
std::size_t g_size, g_position;

void* open_memory(const char*, int) {
  return &g_position;
}
std::size_t read_memory(void* buffer, std::size_t count, void*) {
  const std::size_t n = count < g_size - g_position ? count : g_size - g_position;
  std::memcpy(buffer, g_data + g_position, n);
  g_position += n;
  return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_data = data;
  g_size = size;
  g_position = 0;
  color_set_file_io(ColorFileIo{.open = open_memory, .read = read_memory, .close = nullptr});
  std::uint8_t before[768];
  std::memcpy(before, color_palette, sizeof before);
  const bool tagged =
      size >= COLOR_FILE_SHORT_SIZE + 4 && std::memcmp(data + COLOR_FILE_SHORT_SIZE, COLOR_FILE_TAG, 4) == 0;
  const bool acceptable = tagged ? size == COLOR_FILE_FULL_SIZE
                                 : size >= COLOR_FILE_SHORT_SIZE && size < COLOR_FILE_SHORT_SIZE + 4;
  const int loaded = color_load_table("color.pal");
  if (loaded != (acceptable ? 1 : 0))
    std::abort();
  if (loaded == 0) {
    if (std::memcmp(before, color_palette, sizeof before) != 0)
      std::abort();
    return 0;
  }
  for (int i = 0; i < 256; ++i) {
    const bool usable = data[3 * i] <= 63 && data[3 * i + 1] <= 63 && data[3 * i + 2] <= 63;
    if (color_valid[i] != (usable ? 1 : 0))
      std::abort();
    if (!usable && (color_palette[3 * i] | color_palette[3 * i + 1] | color_palette[3 * i + 2]) != 0)
      std::abort();
    if (!tagged && !usable) {
      for (int b = 0; b < 256; ++b) {
        if (color_valid[b] != 0 && mix_add_table[i][b] != b)
          std::abort();
      }
    }
  }
  // Any level reads the table's own row, held to levels 0..255.
  const int level = static_cast<int>(static_cast<std::uint32_t>(data[0]) | (data[1] << 8) | (data[2] << 16) |
                                     (static_cast<std::uint32_t>(data[3]) << 24));
  const int row = level < 0 ? 0 : (level > 131071 ? 255 : level >> 9);
  if (intensity_lookup(level, data[4]) != intensity_table[data[4]][row])
    std::abort();
  return 0;
}
