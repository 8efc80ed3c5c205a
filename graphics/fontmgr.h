// Anti-aliased fonts "font%d.aaf" (files 0-15, font numbers 100 and up) and
// the font manager that draws them through the text colour's blend table.
//
// File layout, big-endian:
//   0     "AAFF"
//   4     glyph height: rows from the top of the line to the baseline
//   6     spacing: pixels added after each character
//   8     width of the space character
//   10    line gap, added to the glyph height to give the line height
//   12    256 x (width 2, height 2, offset of the pixels in the data block 4)
//   2060  pixel data: one level 0..15 per byte, rows of `width` bytes
// Level 0 keeps the background, 1..7 move it toward the text colour by n/7,
// 8..15 are lighter shades of the text colour.
//
// A file is refused when it is shorter than its header and entries, when a
// glyph's pixels lie outside the data block, or when a glyph is taller than
// the glyph height (it is drawn bottom-aligned on that row).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/text.h"

inline constexpr int AA_FONT_SLOTS = 16;
inline constexpr int AA_FONT_FIRST_NUMBER = 100;
inline constexpr int AA_FONT_LAST_NUMBER = 110;
inline constexpr int AA_FONT_HEADER = 2060;
inline constexpr int AA_FONT_LEVELS = 16;

struct AaGlyph {
  std::uint16_t width;
  std::uint16_t height;
  std::uint32_t offset;
};

struct AaFont {
  std::uint16_t glyph_height; // 0: the slot is empty
  std::uint16_t spacing;
  std::uint16_t space_width;
  std::uint16_t line_gap;
  std::array<AaGlyph, 256> glyphs;
  int widest;
  std::uint8_t* pixels; // tracked allocator; null: no data
  std::uint32_t pixel_size;
};

// Loads slots 0..15 from "font%d.aaf" through the archive file system and
// makes the first that loaded current. 0, or -1 when none loads.
int aa_font_init();
// Frees every slot; the fonts are no longer available.
void aa_font_exit();
// The manager record for the numbers 100 to 110, for font_register_manager.
const FontManager& aa_font_manager();

// Reads an anti-aliased font from a file of the current archive database,
// freeing what `font` held before. 0, or -1 with `font` left empty.
int aa_font_load(const char* name, AaFont& font);
// The same from a file's bytes in memory (tools, fuzzing).
int aa_font_parse(const std::uint8_t* bytes, std::size_t size, AaFont& font);
void aa_font_free(AaFont& font);

// The font in slot n (0..15); empty slots have glyph height 0 and no data.
const AaFont& aa_font(int n);
int aa_font_loaded_count();

// Draws the string in `font` with the given blend table (16 rows of 256),
// exactly as the manager's font_draw_text does apart from the shadow: the
// drawing loop without the colour tables, for tools and measurements.
// Returns where the text ends.
int aa_font_draw(const AaFont& font, const std::uint8_t* blend, std::uint8_t* buffer, const char* text,
                 int width, int pitch, std::uint32_t color);
