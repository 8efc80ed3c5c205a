/*
 * Renders a word with FreeType into a coverage mask for the canvas, returning false with a message
 * when the font or a glyph fails. A first pass places each glyph's pen with kerning and tracking
 * and finds the right edge of the ink. A mask ascent+descent tall is then filled by a second pass
 * that renders each glyph and adds its gray levels. FaceCloser releases the face and library on
 * every return.
 */
#include "disc/art/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace {

struct FaceCloser {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FaceCloser() {
    if (face != nullptr)
      FT_Done_Face(face);
    if (library != nullptr)
      FT_Done_FreeType(library);
  }
};

} // namespace

bool letter_word(const std::string& font_path, int pixels, const std::string& word, int tracking, Mask& mask,
                 std::string& error) {
  FaceCloser ft;
  if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, font_path.c_str(), 0, &ft.face) != 0 ||
      FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    error = font_path + ": cannot be read as a font";
    return false;
  }
  const FT_Face face = ft.face;
  // The metrics are 26.6 fixed point, and adding 63 before the shift rounds up. An ascender of
  // 1000 (15.625 pixels) becomes 16.
  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);

  // Two passes over the word: measure, then draw.
  struct Placed {
    FT_UInt glyph;
    int pen;
  };
  std::vector<Placed> placed;
  int pen = 0;
  int right = 0;
  FT_UInt previous = 0;
  for (const char ch : word) {
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(ch));
    // Glyph index 0 is FreeType's missing glyph, so kerning applies only between two found
    // letters.
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern{};
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      pen += static_cast<int>(kern.x >> 6);
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) {
      error = font_path + ": a letter of '" + word + "' cannot be loaded";
      return false;
    }
    placed.push_back({glyph, pen});
    // The width grows to the last ink pixel (bearing plus width, rounded up) rather than the final
    // pen, so trailing tracking adds no empty columns.
    right = std::max(
        right,
        pen + static_cast<int>((face->glyph->metrics.horiBearingX + face->glyph->metrics.width + 63) >> 6));
    // Advances round to the nearest pixel, and `tracking` is added after every letter.
    pen += static_cast<int>((face->glyph->advance.x + 32) >> 6) + tracking;
    previous = glyph;
  }
  // An empty word still gets a mask one pixel wide.
  mask = Mask{std::max(right, 1), ascent + descent, {}};
  mask.cover.assign(static_cast<std::size_t>(mask.width) * mask.height, 0.0f);
  for (const Placed& p : placed) {
    if (FT_Load_Glyph(face, p.glyph, FT_LOAD_RENDER) != 0) {
      error = font_path + ": a letter of '" + word + "' cannot be rendered";
      return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only top-down gray bitmaps are copied; a glyph in any other form leaves its place blank.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0)
      continue;
    const float levels = static_cast<float>(bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1);
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      // bitmap_top is the height above the baseline, and the baseline sits at row `ascent`.
      const int y = ascent - slot->bitmap_top + static_cast<int>(r);
      for (unsigned c = 0; c < bitmap.width; ++c) {
        const int x = p.pen + slot->bitmap_left + static_cast<int>(c);
        if (x < 0 || y < 0 || x >= mask.width || y >= mask.height)
          continue;
        float& cell = mask.cover[static_cast<std::size_t>(y) * mask.width + x];
        // Overlapping glyphs add up, capped at 1. Dividing by num_grays-1 maps a full level to 1,
        // so 255 of 256 levels gives 1.0.
        cell = std::min(1.0f, cell + static_cast<float>(bitmap.buffer[r * bitmap.pitch + c]) / levels);
      }
    }
  }
  return true;
}
