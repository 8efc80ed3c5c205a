/*
 * Renders a string with FreeType into one coverage mask in two passes. The first pass moves a 26.6
 * pen along the text, adds kerning between known glyphs and copies each rendered bitmap into a
 * Placed. It also grows a bounding box in coordinates that run upward from the baseline. The
 * second pass sizes the mask to that box and adds each glyph in, capped at 1. text_draw then
 * blends the mask into an Art.
 */
#include "tools/mkmenuart/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>

namespace {

// The library and face, released whatever way the rendering ends.
struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }
};

// top is the rows from the baseline up to the bitmap's first row, as FreeType gives it.
struct Placed {
  int x = 0; // left of the glyph's bitmap relative to the pen's start
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<unsigned char> bits;
};

} // namespace

bool text_render(const std::string& font_path, int pixels, std::string_view text, TextMask& mask,
                 std::string& error) {
  Face f;
  // Any of the three steps failing gives the same message.
  if (FT_Init_FreeType(&f.library) != 0 || FT_New_Face(f.library, font_path.c_str(), 0, &f.face) != 0 ||
      FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    error = font_path + ": not a font FreeType can use at " + std::to_string(pixels) + " pixels";
    return false;
  }
  std::vector<Placed> glyphs;
  long pen = 0; // 26.6
  FT_UInt previous = 0;
  int left = INT_MAX, right = INT_MIN, top = INT_MIN, bottom = INT_MAX;
  for (const char c : text) {
    // Each byte is looked up by its own value as a character code.
    const FT_UInt index = FT_Get_Char_Index(f.face, static_cast<unsigned char>(c));
    // Kerning, in 26.6 units, applies only between two glyphs the font has.
    if (previous != 0 && index != 0 && FT_HAS_KERNING(f.face)) {
      FT_Vector kern{};
      FT_Get_Kerning(f.face, previous, index, FT_KERNING_DEFAULT, &kern);
      pen += kern.x;
    }
    if (FT_Load_Glyph(f.face, index, FT_LOAD_RENDER) != 0) {
      error = font_path + ": the glyph of '" + std::string(1, c) + "' cannot be rendered";
      return false;
    }
    const FT_GlyphSlot slot = f.face->glyph;
    Placed placed;
    // The pen is rounded to whole pixels before the bitmap offset is added: 800 (12.5 px) becomes
    // 13.
    placed.x = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
    placed.top = slot->bitmap_top;
    placed.width = static_cast<int>(slot->bitmap.width);
    placed.rows = static_cast<int>(slot->bitmap.rows);
    for (int row = 0; row < placed.rows; ++row) {
      const unsigned char* line = slot->bitmap.buffer + static_cast<long>(row) * slot->bitmap.pitch;
      // Only width bytes of each row are kept, so bits holds rows times width values.
      placed.bits.insert(placed.bits.end(), line, line + placed.width);
    }
    // Glyphs without ink, like the space, move the pen but do not widen the box.
    if (placed.width > 0 && placed.rows > 0) {
      left = std::min(left, placed.x);
      right = std::max(right, placed.x + placed.width);
      top = std::max(top, placed.top);
      bottom = std::min(bottom, placed.top - placed.rows);
    }
    pen += slot->advance.x;
    previous = index;
    glyphs.push_back(std::move(placed));
  }
  mask = TextMask{};
  // The mask is zero-sized when the text has no ink.
  if (left == INT_MAX) {
    return true; // nothing visible
  }
  mask.width = right - left;
  mask.height = top - bottom;
  // top is the highest ink above the baseline, so it is also the mask's rows from its top down to
  // the baseline.
  mask.baseline = top;
  mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0.0f);
  for (const Placed& glyph : glyphs) {
    for (int row = 0; row < glyph.rows; ++row) {
      for (int col = 0; col < glyph.width; ++col) {
        const int x = glyph.x - left + col;
        const int y = top - glyph.top + row;
        float& cell = mask.coverage[static_cast<std::size_t>(y) * mask.width + x];
        // Overlapping glyphs add their coverage, capped at full.
        cell = std::min(
            1.0f, cell + static_cast<float>(glyph.bits[static_cast<std::size_t>(row) * glyph.width + col]) /
                             255.0f);
      }
    }
  }
  return true;
}

// The colour function gets col / width and row / height, running from 0 to just under 1. A
// zero-sized mask draws nothing.
void text_draw(Art& art, const TextMask& mask, int x, int y,
               const std::function<Rgb(float x, float y)>& colour, float opacity) {
  for (int row = 0; row < mask.height; ++row) {
    for (int col = 0; col < mask.width; ++col) {
      const float cover = mask.coverage[static_cast<std::size_t>(row) * mask.width + col];
      if (cover > 0.0f) {
        art.blend(x + col, y + row,
                  colour(static_cast<float>(col) / static_cast<float>(mask.width),
                         static_cast<float>(row) / static_cast<float>(mask.height)),
                  cover * opacity);
      }
    }
  }
}
