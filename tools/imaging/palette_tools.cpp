/*
 * Gets palettes into PaletteChoice from three kinds of file and turns RGBA pictures into indices
 * 1..255, keeping index 0 for pixels with alpha below 128. quantize_rgba lets libimagequant choose
 * the colours, while map_rgba uses a given palette's usable entries. The libimagequant objects are
 * held by unique_ptr with the small destroy wrappers, so every early return destroys them.
 * color_file_image rebuilds the colour module's tables from a palette and concatenates them into
 * the bytes of a color.pal.
 */
#include "tools/imaging/palette_tools.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "graphics/color.h"
#include "graphics/pcx.h"
#include "tools/imaging/output_file.h"
#include "tools/imaging/png_input.h"

namespace {

// Only the text is lowered, and only ASCII A-Z, so `suffix` must be given in lower case. "PIC.PCX"
// matches ".pcx".
bool ends_with_ci(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (text.size() < n)
    return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i])
      return false;
  }
  return true;
}

bool pcx_palette(const std::string& path, const std::vector<std::uint8_t>& bytes, PaletteChoice& palette,
                 std::string& error) {
  // Requires version byte 5 and the marker byte PCX_PALETTE_TAIL_BYTES from the end. The last 768
  // bytes are then taken as the palette, with every entry usable.
  if (bytes.size() < PCX_HEADER_BYTES + PCX_PALETTE_TAIL_BYTES || bytes[1] != 5 ||
      bytes[bytes.size() - PCX_PALETTE_TAIL_BYTES] != PCX_PALETTE_MARKER) {
    error = path + ": PCX file without a 256-colour palette";
    return false;
  }
  std::memcpy(palette.rgb8.data(), bytes.data() + bytes.size() - 768, 768);
  palette.usable.fill(1);
  return true;
}

bool color_pal_palette(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       PaletteChoice& palette, std::string& error) {
  if (bytes.size() < COLOR_FILE_SHORT_SIZE) {
    error = path + ": too short for a colour table file (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* entry = bytes.data() + 3 * i;
    // Components are 6-bit. An entry with any component above 63 is marked unusable and left
    // black. Widening repeats the top bits: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
    const bool usable = entry[0] <= 63 && entry[1] <= 63 && entry[2] <= 63;
    palette.usable[i] = usable ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
      palette.rgb8[3 * i + c] = usable ? static_cast<std::uint8_t>((entry[c] << 2) | (entry[c] >> 4)) : 0;
    }
  }
  return true;
}

void liq_free_attr(liq_attr* attr) {
  liq_attr_destroy(attr);
}
void liq_free_image(liq_image* image) {
  liq_image_destroy(image);
}
void liq_free_result(liq_result* result) {
  liq_result_destroy(result);
}

} // namespace

bool palette_read(const std::string& path, PaletteChoice& palette, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!read_file(path, bytes, error))
    return false;
  // Only the first four signature bytes are tested here; png_read_input checks all eight.
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
    PngInput image;
    if (!png_read_input(path, image, error))
      return false;
    if (!image.indexed) {
      error = path + ": PNG file without a palette (a true-colour picture)";
      return false;
    }
    palette.rgb8 = image.palette;
    palette.usable.fill(0);
    // Entries beyond the file's PLTE count stay unusable, so map_rgba never picks them.
    for (int i = 0; i < image.palette_entries && i < 256; ++i)
      palette.usable[i] = 1;
    return true;
  }
  // A file is read as PCX if its name ends in .pcx, or if its first byte is 10 and its name does
  // not end in .pal. Anything else is read as a color.pal table.
  if (ends_with_ci(path, ".pcx") || (!bytes.empty() && bytes[0] == 10 && !ends_with_ci(path, ".pal"))) {
    return pcx_palette(path, bytes, palette, error);
  }
  return color_pal_palette(path, bytes, palette, error);
}

bool quantize_rgba(int width, int height, const std::vector<std::uint8_t>& rgba, float dither,
                   std::vector<std::uint8_t>& indices, std::vector<std::uint8_t>& palette8,
                   std::string& error) {
  std::unique_ptr<liq_attr, void (*)(liq_attr*)> attr(liq_attr_create(), liq_free_attr);
  // Limited to 255 colours so that every quantised colour fits in 1..255 with index 0 free.
  if (!attr || liq_set_max_colors(attr.get(), 255) != LIQ_OK) {
    error = "the quantiser cannot start";
    return false;
  }
  std::unique_ptr<liq_image, void (*)(liq_image*)> image(
      liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0), liq_free_image);
  liq_result* raw = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
    error = "the picture cannot be quantised";
    return false;
  }
  std::unique_ptr<liq_result, void (*)(liq_result*)> result(raw, liq_free_result);
  // The dithering level is set on the result before remapping, because liq_write_remapped_image
  // applies it.
  liq_set_dithering_level(result.get(), dither);
  std::vector<std::uint8_t> remapped(static_cast<std::size_t>(width) * height);
  if (liq_write_remapped_image(result.get(), image.get(), remapped.data(), remapped.size()) != LIQ_OK) {
    error = "the picture cannot be remapped";
    return false;
  }
  const liq_palette* colours = liq_get_palette(result.get());
  palette8.assign(768, 0);
  // Quantiser colour i becomes palette entry i + 1. Entry 0 and any entries past the quantiser's
  // count stay black.
  for (unsigned i = 0; i < colours->count && i < 255; ++i) {
    palette8[3 * (i + 1)] = colours->entries[i].r;
    palette8[3 * (i + 1) + 1] = colours->entries[i].g;
    palette8[3 * (i + 1) + 2] = colours->entries[i].b;
  }
  indices.resize(remapped.size());
  for (std::size_t p = 0; p < remapped.size(); ++p) {
    // Transparent pixels get 0 whatever the quantiser chose. Others shift by one, so remapped
    // colour 0 becomes index 1.
    indices[p] = rgba[4 * p + 3] < 128 ? 0 : static_cast<std::uint8_t>(remapped[p] + 1);
  }
  return true;
}

bool map_rgba(int width, int height, const std::vector<std::uint8_t>& rgba, const PaletteChoice& palette,
              std::vector<std::uint8_t>& indices, std::string& error, float dither) {
  // Without a usable entry in 1..255, nearest would return 0, the transparent index, for every
  // pixel.
  bool any = false;
  for (int i = 1; i < 256; ++i)
    any = any || palette.usable[i] != 0;
  if (!any) {
    error = "the palette has no usable entry besides 0";
    return false;
  }
  std::unordered_map<std::uint32_t, std::uint8_t> cache;
  auto nearest = [&](int r, int g, int b) {
    // Packs the colour into 24 bits, so each distinct colour is searched over the 255 entries only
    // once. The strict < keeps the lowest index on ties.
    const std::uint32_t key = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    auto found = cache.find(key);
    if (found == cache.end()) {
      int best = 0, best_distance = 1 << 30;
      for (int i = 1; i < 256; ++i) {
        if (palette.usable[i] == 0)
          continue;
        const int dr = r - palette.rgb8[3 * i], dg = g - palette.rgb8[3 * i + 1],
                  db = b - palette.rgb8[3 * i + 2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_distance)
          best = i, best_distance = d;
      }
      found = cache.emplace(key, static_cast<std::uint8_t>(best)).first;
    }
    return found->second;
  };
  const std::size_t count = static_cast<std::size_t>(width) * height;
  indices.resize(count);
  // Floyd-Steinberg error diffusion scaled by `dither`: the error of each
  // opaque pixel goes to its right and lower neighbours (7, 3, 5, 1 / 16).
  // Two rows of carried error, with a spare column on each side.
  std::vector<float> here(3 * (static_cast<std::size_t>(width) + 2), 0.0f), below(here.size(), 0.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * width + x;
      const std::uint8_t* pixel = &rgba[4 * p];
      if (pixel[3] < 128) {
        indices[p] = 0;
        continue;
      }
      if (dither <= 0.0f) {
        indices[p] = nearest(pixel[0], pixel[1], pixel[2]);
        continue;
      }
      float want[3];
      int rounded[3];
      for (int c = 0; c < 3; ++c) {
        // Column x + 1 of the carried error belongs to pixel x. Column 0 is the spare that takes
        // pixel 0's lower-left share.
        want[c] = static_cast<float>(pixel[c]) + here[3 * (x + 1) + c] * dither;
        // The lookup uses the rounded, clamped colour. The error spread is the clamped wish minus
        // the chosen entry, so no pixel passes on more than its distance within 0..255.
        rounded[c] = std::clamp(static_cast<int>(std::lround(want[c])), 0, 255);
      }
      const std::uint8_t chosen = nearest(rounded[0], rounded[1], rounded[2]);
      indices[p] = chosen;
      for (int c = 0; c < 3; ++c) {
        const float e = std::clamp(want[c], 0.0f, 255.0f) - static_cast<float>(palette.rgb8[3 * chosen + c]);
        // Column x + 2 is the right neighbour in this row. Columns x, x + 1 and x + 2 of `below`
        // are the lower-left, lower and lower-right neighbours. Transparent pixels pass on
        // nothing, and the error waiting for them is dropped.
        here[3 * (x + 2) + c] += e * (7.0f / 16.0f);
        below[3 * x + c] += e * (3.0f / 16.0f);
        below[3 * (x + 1) + c] += e * (5.0f / 16.0f);
        below[3 * (x + 2) + c] += e * (1.0f / 16.0f);
      }
    }
    // The lower row becomes the current one, and the buffer that was current is zeroed for the row
    // after.
    here.swap(below);
    std::fill(below.begin(), below.end(), 0.0f);
  }
  return true;
}

bool color_file_image(const std::vector<std::uint8_t>& palette8, std::vector<std::uint8_t>& out) {
  // A non-zero return means the tables could not be built. Otherwise the output is palette, table,
  // tag and the three 256 x 256 mix tables, in that order.
  if (color_build_table(palette8.data(), nullptr) != 0)
    return false;
  out.clear();
  out.reserve(COLOR_FILE_FULL_SIZE);
  out.insert(out.end(), color_palette, color_palette + COLOR_PALETTE_BYTES);
  out.insert(out.end(), color_table, color_table + COLOR_TABLE_CELLS);
  out.insert(out.end(), COLOR_FILE_TAG, COLOR_FILE_TAG + 4);
  out.insert(out.end(), &intensity_table[0][0], &intensity_table[0][0] + 65536);
  out.insert(out.end(), &mix_add_table[0][0], &mix_add_table[0][0] + 65536);
  out.insert(out.end(), &mix_mul_table[0][0], &mix_mul_table[0][0] + 65536);
  return true;
}
