// A colour table file: the 256 palette entries as swatches (unusable ones
// crossed out), then the intensity table (one row per colour, darkest level
// left, brightest right) and the additive and multiplicative mix tables, each
// 256 x 256 pixels of the palette's own indices.
#include <cstring>

#include "graphics/color.h"
#include "tools/gfxview/renderer.h"

namespace {

// Read position over the bytes given to render. g_file is the only instance the colour file hooks
// use.
struct MemoryFile {
  const std::vector<std::uint8_t>* bytes;
  std::size_t position;
};
MemoryFile g_file;

// Ignores the name and mode, so whatever name color_load_table opens, it reads these bytes.
void* open_memory(const char*, int) {
  return &g_file;
}
// Copies up to count bytes from the current position and advances it. At the end of the data it
// returns 0.
std::size_t read_memory(void* buffer, std::size_t count, void* file) {
  auto& source = *static_cast<MemoryFile*>(file);
  const std::size_t left = source.bytes->size() - source.position;
  const std::size_t n = count < left ? count : left;
  std::memcpy(buffer, source.bytes->data() + source.position, n);
  source.position += n;
  return n;
}

bool accepts(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return name_ends_with(path, ".pal") || bytes.size() == COLOR_FILE_SHORT_SIZE ||
         bytes.size() == COLOR_FILE_FULL_SIZE;
}

bool render(const std::vector<std::uint8_t>& bytes, Canvas& canvas, std::string& error) {
  // Reset before each load, so reading starts at the first byte.
  g_file = MemoryFile{&bytes, 0};
  color_set_file_io(ColorFileIo{.open = open_memory, .read = read_memory, .close = nullptr});
  // A result of 0 means the table file was refused.
  if (color_load_table("color.pal") == 0) {
    error = "damaged colour table file (" + std::to_string(bytes.size()) + " bytes; wants " +
            std::to_string(COLOR_FILE_SHORT_SIZE) + " without the tag or " +
            std::to_string(COLOR_FILE_FULL_SIZE) + " with it)";
    return false;
  }
  for (std::size_t i = 0; i < COLOR_PALETTE_BYTES; ++i) {
    // Shifts each entry up two bits and fills the low two bits from its bits 4 and 5, so 63
    // becomes 255 and 32 becomes 130.
    canvas.palette[i] = static_cast<std::uint8_t>((color_palette[i] << 2) | (color_palette[i] >> 4));
  }
  constexpr int margin = 8, cell = 20, table = 256;
  const std::uint8_t background = static_cast<std::uint8_t>(color_rgb_to_index(0x4210));
  const std::uint8_t cross = static_cast<std::uint8_t>(color_rgb_to_index(0x7FFF));
  // Width is a margin, 16 swatch columns, three tables each after a margin, then a closing margin:
  // 8 + 320 + 3 x 264 + 8 = 1128. Height is 8 + 320 + 8 = 336.
  canvas.resize(margin + 16 * cell + 3 * (margin + table) + margin, margin + 16 * cell + margin, background);
  for (int i = 0; i < 256; ++i) {
    const int x = margin + (i % 16) * cell, y = margin + (i / 16) * cell;
    // Each swatch leaves a one-pixel border of background inside its 20-pixel cell.
    canvas.fill(x + 1, y + 1, cell - 2, cell - 2, static_cast<std::uint8_t>(i));
    if (color_is_valid(i) == 0) {
      // Two diagonals drawn across the swatch mark each entry that color_is_valid rejects.
      for (int d = 1; d < cell - 1; ++d) {
        canvas.fill(x + d, y + d, 1, 1, cross);
        canvas.fill(x + cell - 1 - d, y + d, 1, 1, cross);
      }
    }
  }
  const std::uint8_t(*tables[3])[256] = {intensity_table, mix_add_table, mix_mul_table};
  for (int t = 0; t < 3; ++t) {
    // The tables start at x = 336, 600 and 864, just below the top margin.
    const int left = margin + 16 * cell + margin + t * (table + margin);
    for (int y = 0; y < table; ++y) {
      // Each table row of 256 palette indices is copied unchanged.
      std::memcpy(&canvas.pixels[static_cast<std::size_t>(margin + y) * canvas.width + left], tables[t][y],
                  table);
    }
  }
  return true;
}

} // namespace

const GfxRenderer gfx_render_palette{
    .kind = "colour table file",
    .accepts = accepts,
    .render = render,
    .help = "*.pal      a color.pal: palette swatches (unusable entries crossed), "
            "the intensity ramps, the additive and the multiplicative mix tables"};
