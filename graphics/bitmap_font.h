// One-bit bitmap fonts "font%d.fon" (numbers 0-9) and the built-in font
// manager that draws them.
//
// File layout, little-endian, no padding:
//   0        glyph count N (characters 0..N-1 exist; at least 1)
//   4        height in pixels of every glyph
//   8        spacing: pixels added after each character
//   12       8 bytes ignored
//   20       N x (width, offset of the bitmap in the data block), 4 bytes each
//   20 + 8N  data block: offset of the last glyph + its bitmap's size
// A glyph is `height` rows of (width + 7) / 8 bytes; the most significant bit
// of a row's first byte is its leftmost pixel, a set bit is drawn.
//
// A file is refused when its header or entries are short or negative, when a
// glyph's bitmap lies outside the data block, or when the data block is
// longer than what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int BITMAP_FONT_COUNT = 10;
inline constexpr int BITMAP_FONT_HEADER = 20;
inline constexpr int BITMAP_FONT_ENTRY = 8;

struct BitmapGlyph {
  std::int32_t width;
  std::int32_t offset;
};

struct BitmapFont {
  std::int32_t count; // 0: absent
  std::int32_t height;
  std::int32_t spacing;
  std::int32_t widest;
  BitmapGlyph* glyphs; // library allocator
  std::uint8_t* data;  // library allocator
  std::int32_t data_size;
};

// Loads fonts 0..9 from "font%d.fon" through the archive file system,
// registers the bitmap manager for 0..9 and selects the first font that
// loaded. 0, or -1 when no font loads.
int font_start();
// Frees the bitmap fonts; the manager stays registered.
void font_stop();

// Reads a bitmap font from a file of the current archive database, freeing
// what `font` held before. 0, or -1 with `font` left absent.
int bitmap_font_load(const char* name, BitmapFont& font);
// The same from a file's bytes in memory (tools, fuzzing).
int bitmap_font_parse(const std::uint8_t* bytes, std::size_t size, BitmapFont& font);
void bitmap_font_free(BitmapFont& font);

// Draws the string in `font` as the manager's font_draw_text does apart
// from the shadow; returns where the text ends.
int bitmap_font_draw(const BitmapFont& font, std::uint8_t* buffer, const char* text, int width, int pitch,
                     std::uint32_t color);

// The font held for number n (0..9); absent fonts have count 0.
const BitmapFont& bitmap_font(int n);
