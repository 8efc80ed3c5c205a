/*
 * Builds a font file from a FreeType face at one pixel size, either one bit per pixel or eight
 * coverage levels. make_font works out the line's ascent, height and gap from the size metrics. It
 * then fills one Cell per code through render_cell and passes the finished Line to encode_bitmap
 * or encode_anti_aliased. render_cell reads the line's ascent and height and writes only the cell
 * it is given. Codes that are skipped or missing from the font keep width 0 and no coverage, and
 * both encoders accept such cells.
 */
#include "tools/mkfont/font_maker.h"

#include "graphics/bitmap_font.h"
#include "graphics/fontmgr.h"
#include "os/code_page.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr int CODES = 256;
// Coverage 0..255 maps to a level by (c * 7 + 127) / 255, rounding to nearest: 255 gives 7, 128
// gives 4, 18 gives 0.
constexpr int AA_TOP_LEVEL = 7; // levels 1..7 move the background toward the text colour

// One character on the line: `width` columns by the line's height rows of
// coverage 0..255.
struct Cell {
  int width = 0;
  std::vector<std::uint8_t> coverage;
};

// ascent is the rows above the baseline and height the rows of the whole line. gap is the extra
// spacing between lines. cells is indexed by code.
struct Line {
  int ascent = 0;
  int height = 0;
  int gap = 0;
  std::array<Cell, CODES> cells;
};

// The text is formatted into 96 bytes, so a longer message is cut short.
std::string freetype_error(const char* what, FT_Error error) {
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "%s (FreeType error 0x%02X)", what, static_cast<unsigned>(error));
  return text.data();
}

// RAII owner of the FreeType library and face.
struct FreeType {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face is released before the library it came from. The destructor runs on every early
  // return from make_font.
  ~FreeType() {
    if (face != nullptr)
      FT_Done_Face(face);
    if (library != nullptr)
      FT_Done_FreeType(library);
  }
};

// Codes 24 and 25 are controls in the code page, but the window system
// labels its scroll buttons with them (the arrows of the OEM code page), so
// they carry the up and down arrows.
constexpr int ARROW_UP_CODE = 24;
constexpr int ARROW_DOWN_CODE = 25;

// The Unicode character of a code of the code page; the five codes it
// leaves unassigned come back as C1 controls.
char32_t unicode_of(int code) {
  if (code == ARROW_UP_CODE)
    return U'\u2191';
  if (code == ARROW_DOWN_CODE)
    return U'\u2193';
  // Any other code is converted as a one-byte string through os::utf16_from_ansi, and its first
  // unit is taken.
  return os::utf16_from_ansi(std::string(1, static_cast<char>(code))).at(0);
}

bool drawable(int code) {
  const char32_t u = unicode_of(code);
  if (code == ARROW_UP_CODE || code == ARROW_DOWN_CODE)
    return true;
  // Beyond the two arrows, codes below 32, code 127 and codes whose character falls in 0x80..0x9F
  // get no glyph.
  return code >= 32 && code != 127 && !(u >= 0x80 && u < 0xA0);
}

std::string render_cell(FT_Face face, int code, FontKind kind, const Line& line, Cell& cell) {
  const FT_UInt index = FT_Get_Char_Index(face, unicode_of(code));
  // The space is still loaded when the font lacks it, with index 0, so its width then comes from
  // the font's glyph 0.
  if (index == 0 && code != ' ')
    return {}; // the font has no such character: width 0
  // Bitmap fonts ask for a 1-bit render for monochrome hinting; anti-aliased fonts take FreeType's
  // grey render.
  const FT_Int32 flags = kind == FontKind::bitmap ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
  if (const FT_Error error = FT_Load_Glyph(face, index, flags); error != 0)
    return freetype_error("cannot render a glyph", error);
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pitch < 0)
    return "a glyph bitmap runs bottom-up, which is not supported";
  // The advance is in 26.6 units and is rounded to the nearest pixel: 480 (7.5 px) gives 8.
  const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
  const int left = slot->bitmap_left;
  const int first_column = std::min(0, left);
  const int columns = static_cast<int>(bitmap.width);
  // The cell spans from the leftmost of the pen and the ink to the rightmost of the advance and
  // the ink. With left -1, 6 columns and advance 5, the width is 6 and ink column c lands in
  // column c.
  cell.width = std::max(advance, left + columns) - first_column;
  cell.coverage.assign(static_cast<std::size_t>(cell.width) * line.height, 0);
  // Divides by num_grays - 1, so full grey maps to 255; a one-level or empty value falls back to 1
  // to avoid dividing by zero.
  const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1;
  for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
    // bitmap_top is the rows from the baseline up to the bitmap's top row. With ascent 12 and
    // bitmap_top 9, ink row 0 lands on line row 3.
    const int y = line.ascent - slot->bitmap_top + r;
    if (y < 0 || y >= line.height)
      continue; // ink above the ascender or below the descender
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
    for (int c = 0; c < columns; ++c) {
      int value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        value = (row[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0;
      else
        value = row[c] * 255 / grays;
      cell.coverage[static_cast<std::size_t>(y) * cell.width + (left - first_column + c)] =
          static_cast<std::uint8_t>(value);
    }
  }
  return {};
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_be(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> encode_bitmap(const Line& line) {
  std::vector<std::uint8_t> out;
  put_le32(out, CODES);
  put_le32(out, static_cast<std::uint32_t>(line.height));
  put_le32(out, 0); // spacing: the advance is in the widths
  // Three little-endian 32-bit fields, then zeros up to BITMAP_FONT_HEADER bytes. After that come
  // a width and a data offset per code, and then the data.
  out.resize(BITMAP_FONT_HEADER, 0);
  std::vector<std::uint8_t> data;
  for (const Cell& cell : line.cells) {
    put_le32(out, static_cast<std::uint32_t>(cell.width));
    // Offsets count from the start of the glyph data, not from the start of the file.
    put_le32(out, static_cast<std::uint32_t>(data.size()));
    // Rows are padded to whole bytes, and a pixel is set at coverage 128 or more. A width-0 cell
    // has stride 0 and adds no data.
    const int stride = (cell.width + 7) / 8;
    for (int y = 0; y < line.height; ++y) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
      for (int x = 0; x < cell.width; ++x)
        if (cell.coverage[static_cast<std::size_t>(y) * cell.width + x] >= 128)
          row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      data.insert(data.end(), row.begin(), row.end());
    }
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<std::uint8_t> encode_anti_aliased(const Line& line) {
  // The header is "AAFF" and four big-endian 16-bit fields. Each code then has a width, a row
  // count and a 32-bit offset into the data that follows.
  std::vector<std::uint8_t> out{'A', 'A', 'F', 'F'};
  put_be(out, static_cast<std::uint32_t>(line.height), 2);
  put_be(out, 0, 2); // spacing
  put_be(out, static_cast<std::uint32_t>(line.cells[' '].width), 2);
  put_be(out, static_cast<std::uint32_t>(line.gap), 2);
  std::vector<std::uint8_t> data;
  for (const Cell& cell : line.cells) {
    std::vector<std::uint8_t> levels(cell.coverage.size());
    std::transform(cell.coverage.begin(), cell.coverage.end(), levels.begin(),
                   [](std::uint8_t c) { return static_cast<std::uint8_t>((c * AA_TOP_LEVEL + 127) / 255); });
    // Glyphs are drawn bottom-aligned: blank rows above the ink are left out.
    int top = 0;
    const std::size_t width = static_cast<std::size_t>(cell.width);
    // Trims blank rows from the top only, because the glyph is bottom-aligned. A width-0 cell
    // tests empty rows, so top reaches the height and it stores 0 rows, as an all-blank cell like
    // the space does.
    while (top < line.height && std::all_of(levels.begin() + top * width, levels.begin() + (top + 1) * width,
                                            [](std::uint8_t l) { return l == 0; }))
      ++top;
    const int rows = line.height - top;
    put_be(out, static_cast<std::uint32_t>(cell.width), 2);
    put_be(out, static_cast<std::uint32_t>(rows), 2);
    put_be(out, static_cast<std::uint32_t>(data.size()), 4);
    data.insert(data.end(), levels.begin() + top * width, levels.end());
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

} // namespace

FontMakerResult make_font(const std::string& font_path, int pixels, FontKind kind,
                          const std::function<void(int code)>& progress) {
  FreeType ft;
  if (const FT_Error error = FT_Init_FreeType(&ft.library); error != 0)
    return {false, freetype_error("cannot start FreeType", error), {}};
  if (const FT_Error error = FT_New_Face(ft.library, font_path.c_str(), 0, &ft.face); error != 0)
    return {false, freetype_error("cannot read the font", error), {}};
  if (const FT_Error error = FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixels)); error != 0)
    return {false, freetype_error("the font has no size of that many pixels", error), {}};
  const FT_Size_Metrics& metrics = ft.face->size->metrics;
  Line line;
  // Ascender and descender are rounded up from 26.6 units; the descender is negative, hence the
  // minus. Ascender 723 and descender -160 give ascent 12 and height 15. A metrics height of 1088
  // then gives gap 17 - 15 = 2.
  line.ascent = static_cast<int>((metrics.ascender + 63) >> 6);
  line.height = line.ascent + static_cast<int>((-metrics.descender + 63) >> 6);
  line.gap = std::max(0, static_cast<int>((metrics.height + 32) >> 6) - line.height);
  // The height must fit the anti-aliased format's 16-bit fields.
  if (line.height <= 0 || line.height > 0xFFFF)
    return {false, "the font's ascender and descender give no line", {}};
  for (int code = 0; code < CODES; ++code) {
    // Progress is reported for every code 0..255 in order, including those not drawn.
    progress(code);
    if (!drawable(code))
      continue;
    if (std::string error = render_cell(ft.face, code, kind, line, line.cells[code]); !error.empty())
      return {false, error, {}};
    // Cell widths are stored in 16-bit fields in the anti-aliased format.
    if (line.cells[code].width > 0xFFFF)
      return {false, "a glyph is wider than the format can hold", {}};
  }
  return {true, {}, kind == FontKind::bitmap ? encode_bitmap(line) : encode_anti_aliased(line)};
}
