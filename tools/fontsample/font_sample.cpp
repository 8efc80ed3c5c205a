/*
 * Draws a font's sample sheet into an 8-bit indexed image whose palette is a grey ramp, so index 0
 * is black ink and 255 is white paper. font_sample_render first installs that ramp through
 * color_build_table and builds the sheet's lines. It then parses the file as a bitmap or an
 * anti-aliased font and measures every line with the font's own glyph widths, refusing sheets over
 * 16384 pixels. Only then does it size the pixel buffer and draw each line at its margin offset.
 * The anti-aliased path also holds the blend table for the ink index while drawing, and both paths
 * free the font on every exit after a successful parse.
 */
#include "tools/fontsample/font_sample.h"

#include "graphics/bitmap_font.h"
#include "graphics/color.h"
#include "graphics/fontmgr.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint8_t INK = 0;
constexpr std::uint8_t PAPER = 255;

// The lines of the sheet: the pangram, then the codes in rows.
std::vector<std::string> sheet_lines() {
  std::vector<std::string> lines{FONT_SAMPLE_PANGRAM};
  for (int first = 32; first < 256; first += FONT_SAMPLE_PER_ROW) {
    std::string line;
    for (int c = first; c < first + FONT_SAMPLE_PER_ROW; ++c)
      line.push_back(static_cast<char>(c));
    lines.push_back(line);
  }
  return lines;
}

// Width and height in pixels of the sheet for a line height and a measure.
template <class Measure>
void size_sheet(FontSample& sample, const std::vector<std::string>& lines, int line_height,
                Measure width_of) {
  int widest = 0;
  for (const std::string& line : lines)
    widest = std::max(widest, width_of(line.c_str()));
  sample.width = widest + 2 * FONT_SAMPLE_MARGIN;
  sample.height = line_height * static_cast<int>(lines.size()) + 2 * FONT_SAMPLE_MARGIN;
  sample.pixels.assign(static_cast<std::size_t>(sample.width) * sample.height, PAPER);
}

std::uint8_t* line_start(FontSample& sample, int line, int line_height) {
  return sample.pixels.data() +
         static_cast<std::size_t>(FONT_SAMPLE_MARGIN + line * line_height) * sample.width +
         FONT_SAMPLE_MARGIN;
}

} // namespace

bool font_sample_render(const std::vector<std::uint8_t>& file, bool anti_aliased, FontSample& sample,
                        std::string& error) {
  // Entry i is the grey (i, i, i), three bytes per entry.
  std::array<std::uint8_t, 768> grey{};
  for (int i = 0; i < 256; ++i)
    grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<std::uint8_t>(i);
  if (color_build_table(grey.data(), nullptr) != 0) {
    error = "no memory for the colour tables";
    return false;
  }
  sample.palette.assign(grey.begin(), grey.end());
  const std::vector<std::string> lines = sheet_lines();
  // Only whole lines of the sheet are measured, so an absurd font is caught
  // by the size check below rather than by an allocation.
  constexpr int LARGEST_SIDE = 16384;
  if (!anti_aliased) {
    BitmapFont font{};
    if (bitmap_font_parse(file.data(), file.size(), font) != 0) {
      error = "not a bitmap font, or a damaged one";
      return false;
    }
    const auto width_of = [&](const char* text) {
      int width = 0;
      for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Codes at or past the glyph count add no width. The sum is capped at LARGEST_SIDE + 1, so
        // wide lines cannot overflow int yet still fail the size test.
        if (c < font.count)
          width = std::min(width + font.glyphs[c].width + font.spacing, LARGEST_SIDE + 1);
      }
      return width;
    };
    // A zero or negative height still gives one pixel row per line.
    const int line_height = std::max(font.height, 1);
    // A line height of at most 1024 keeps the eight lines within 16384 rows. Each line is measured
    // with the same lambda that size_sheet later uses.
    if (line_height > LARGEST_SIDE / 16 || std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
          return width_of(l.c_str()) > LARGEST_SIDE;
        })) {
      bitmap_font_free(font);
      error = "the sheet would be larger than 16384 pixels";
      return false;
    }
    size_sheet(sample, lines, line_height, width_of);
    // Each line is clipped to the width inside the margins, with the sheet width as the row
    // stride.
    for (std::size_t i = 0; i < lines.size(); ++i)
      bitmap_font_draw(font, line_start(sample, static_cast<int>(i), line_height), lines[i].c_str(),
                       sample.width - 2 * FONT_SAMPLE_MARGIN, sample.width, INK);
    bitmap_font_free(font);
    return true;
  }
  AaFont font{};
  if (aa_font_parse(file.data(), file.size(), font) != 0) {
    error = "not an anti-aliased font, or a damaged one";
    return false;
  }
  const auto width_of = [&](const char* text) {
    int width = 0;
    for (const char* p = text; *p != '\0'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      // A space takes the font's space_width instead of its glyph's width.
      width += (c == ' ' ? font.space_width : font.glyphs[c].width) + font.spacing;
    }
    return width;
  };
  // Each line's rows include the font's gap below the glyphs.
  const int line_height = std::max(font.glyph_height + font.line_gap, 1);
  if (line_height > LARGEST_SIDE / 16 || std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return width_of(l.c_str()) > LARGEST_SIDE;
      })) {
    aa_font_free(font);
    error = "the sheet would be larger than 16384 pixels";
    return false;
  }
  size_sheet(sample, lines, line_height, width_of);
  // The blend table for the ink index is requested only after the size checks and released once
  // all lines are drawn. A null result frees the font and refuses the render.
  const std::uint8_t* blend = blend_table_get(INK);
  if (blend == nullptr) {
    aa_font_free(font);
    error = "no memory for the blend table";
    return false;
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    aa_font_draw(font, blend, line_start(sample, static_cast<int>(i), line_height), lines[i].c_str(),
                 sample.width - 2 * FONT_SAMPLE_MARGIN, sample.width, INK);
  blend_table_release(INK);
  aa_font_free(font);
  return true;
}
