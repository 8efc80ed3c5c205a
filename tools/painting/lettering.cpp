/*
 * Sets ASCII text into a coverage mask through FreeType in two passes. The first pass walks the
 * characters with a pen in 26.6 fixed point, adding kerning and tracking. It renders each glyph to
 * a grey bitmap, keeps that as coverage with its place, and tracks the union of inked pixels. The
 * second pass picks the box (the font's line metrics or that ink union), sizes the mask to it and
 * adds every letter into it. The Face guard frees FreeType on each return.
 */
#include "tools/painting/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The library and face, released whatever way the lettering ends.
struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face is released before the library that made it.
  ~Face() {
    if (face != nullptr)
      FT_Done_Face(face);
    if (library != nullptr)
      FT_Done_FreeType(library);
  }
};

// A rendered letter at its place: x from the pen's start, top above the
// baseline.
struct Placed {
  int x = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  // Row-major, width x rows, in 0..1; empty when the bitmap is.
  std::vector<float> cover;
};

} // namespace

// On failure `mask` is left as it was; it is replaced only after every letter has rendered.
bool letter_text(const std::string& font_path, int pixels, std::string_view text, const TextStyle& style,
                 Mask& mask, std::string& error) {
  Face f;
  // The three calls stop at the first failure, and any failure gives the one message; whatever was
  // made is freed by the guard.
  if (FT_Init_FreeType(&f.library) != 0 || FT_New_Face(f.library, font_path.c_str(), 0, &f.face) != 0 ||
      FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    error = font_path + ": not a font FreeType can use at " + std::to_string(pixels) + " pixels";
    return false;
  }
  std::vector<Placed> letters;
  // 64 units per pixel: 1.5 pixels is 96.
  long pen = 0; // 26.6
  FT_UInt previous = 0;
  // ink_left still at INT_MAX afterwards means no letter had inked pixels.
  int ink_left = INT_MAX, ink_right = INT_MIN, ink_top = INT_MIN, ink_bottom = INT_MAX;
  for (const char c : text) {
    // The cast keeps bytes above 127 from indexing as negative values; a character missing from
    // the font gives glyph 0, which still loads and advances.
    const FT_UInt glyph = FT_Get_Char_Index(f.face, static_cast<unsigned char>(c));
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(f.face)) {
      FT_Vector kern{};
      FT_Get_Kerning(f.face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      pen += kern.x;
    }
    if (FT_Load_Glyph(f.face, glyph, FT_LOAD_RENDER) != 0) {
      error = font_path + ": the letter '" + std::string(1, c) + "' cannot be rendered";
      return false;
    }
    const FT_GlyphSlot slot = f.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    previous = glyph;
    // Tracking is in whole pixels, so it is scaled to 26.6: a 10-pixel advance (640) with tracking
    // 2 becomes 768.
    const long advance = slot->advance.x + 64L * style.tracking;
    // Bitmaps that are not 8-bit grey, or are stored bottom-up, are not copied; the letter only
    // moves the pen.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0) {
      pen += advance;
      continue;
    }
    // The pen is rounded to the nearest pixel: 100 (1.5625 px) gives (132 >> 6) = 2, then the
    // bitmap's own left offset is added.
    Placed placed{.x = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left,
                  .top = slot->bitmap_top,
                  .width = static_cast<int>(bitmap.width),
                  .rows = static_cast<int>(bitmap.rows),
                  .cover = {}};
    // Full ink becomes 1.0 (with 256 greys, 255 / 255); the guard avoids dividing by zero for
    // fewer than two levels.
    const float levels = static_cast<float>(bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1);
    for (int row = 0; row < placed.rows; ++row) {
      // Rows are stepped by pitch, which can be wider than the bitmap's width.
      const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
      for (int col = 0; col < placed.width; ++col)
        placed.cover.push_back(static_cast<float>(line[col]) / levels);
    }
    // Blank letters such as a space still advance the pen but do not widen the ink box; a letter's
    // bottom is top - rows, so top 10 and 14 rows reach -4.
    if (placed.width > 0 && placed.rows > 0) {
      ink_left = std::min(ink_left, placed.x);
      ink_right = std::max(ink_right, placed.x + placed.width);
      ink_top = std::max(ink_top, placed.top);
      ink_bottom = std::min(ink_bottom, placed.top - placed.rows);
    }
    pen += advance;
    letters.push_back(std::move(placed));
  }

  // The box in pen coordinates: left, and the height of its top above the
  // baseline.
  int left = 0, right = 0, top = 0, bottom = 0;
  if (style.box == TextBox::line) {
    const FT_Size_Metrics& metrics = f.face->size->metrics;
    // Ascender rounded up and descender rounded away from zero: ascender 1200 (18.75 px) gives 19,
    // descender -300 gives -5, a 24-row mask.
    top = static_cast<int>((metrics.ascender + 63) >> 6);
    bottom = -static_cast<int>((-metrics.descender + 63) >> 6);
    // At least one column, so a line with no ink still has a usable mask.
    right = std::max(ink_left == INT_MAX ? 0 : ink_right, 1);
  } else if (ink_left != INT_MAX) {
    left = ink_left;
    right = ink_right;
    top = ink_top;
    bottom = ink_bottom;
  }
  // With no inked letters and the ink box, all four stay 0 and the mask is 0 x 0.
  mask = Mask{right - left, top - bottom, {}};
  mask.cover.assign(static_cast<std::size_t>(mask.width) * mask.height, 0.0f);
  for (const Placed& letter : letters) {
    for (int row = 0; row < letter.rows; ++row) {
      // Rows count down from the box's top: a letter whose top equals the box's top starts at row
      // 0.
      const int y = top - letter.top + row;
      for (int col = 0; col < letter.width; ++col) {
        const int x = letter.x - left + col;
        // Ink outside the line box, such as a tail below the descender, is cut off.
        if (x < 0 || y < 0 || x >= mask.width || y >= mask.height)
          continue;
        float& cell = mask.cover[static_cast<std::size_t>(y) * mask.width + x];
        // Overlapping letters (tight kerning or negative tracking) add up, held at 1.
        cell = std::min(1.0f, cell + letter.cover[static_cast<std::size_t>(row) * letter.width + col]);
      }
    }
  }
  return true;
}
