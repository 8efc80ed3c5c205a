/*
 * Loads one-bit bitmap fonts from memory or archive files into ten fixed slots, checks every
 * glyph's bitmap against the data block, and draws strings into an 8-bit pixel buffer. font_start
 * fills every slot, registers a manager whose callbacks work on the slot indexed by the shared
 * `current`, and selects the first font that loaded. Drawing goes through text_run, which places
 * each character and calls back with its x; draw_glyph then writes the set bits, clipped to the
 * width left. A slot is usable only after parsing succeeds, and font_stop frees every slot.
 */
#include "graphics/bitmap_font.h"

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/memory.h"
#include "graphics/color.h"
#include "graphics/text.h"
#include "graphics/text_run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

// Slot n holds font number n; a slot with count 0 is absent, and select refuses it.
std::array<BitmapFont, BITMAP_FONT_COUNT> fonts{};
// Only select and font_start change it.
int current = 0;

// Assembled byte by byte, so neither alignment nor host byte order matters.
std::int32_t little32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

// Rounded up to whole bytes in 64 bits: width 9 gives 2, and widths near INT32_MAX cannot
// overflow.
std::int64_t row_bytes(std::int32_t width) {
  return (static_cast<std::int64_t>(width) + 7) / 8;
}

const BitmapFont& font_now() {
  return fonts[current];
}

// A code at or past the glyph count has no glyph: it adds no width here and is given width -1 in
// the callback passed to text_run.
bool has(const BitmapFont& font, unsigned char c) {
  return c < font.count;
}

void select(int number) {
  if (number >= 0 && number < BITMAP_FONT_COUNT && fonts[number].count > 0)
    current = number;
}

int line_height() {
  return font_now().height;
}

int letter_gap() {
  return font_now().spacing;
}

int glyph_width(char c) {
  const BitmapFont& font = font_now();
  const auto code = static_cast<unsigned char>(c);
  return has(font, code) ? font.glyphs[code].width : 0;
}

// The spacing follows every known character, the last included: widths 5 and 3 with spacing 1 give
// 10. The sum is kept in 64 bits until text_saturate.
int text_width(const char* text) {
  const BitmapFont& font = font_now();
  std::int64_t sum = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto code = static_cast<unsigned char>(*p);
    if (has(font, code))
      sum += std::int64_t{font.glyphs[code].width} + font.spacing;
  }
  return text_saturate(sum);
}

// One monospaced cell is the widest glyph plus the spacing, so widest 7 and spacing 1 give 8.
int cell_width() {
  const BitmapFont& font = font_now();
  return font.count > 0 ? text_saturate(std::int64_t{font.widest} + font.spacing) : 0;
}

int fixed_width(const char* text) {
  return text_saturate(std::int64_t{cell_width()} * static_cast<std::int64_t>(std::strlen(text)));
}

int text_area(const char* text) {
  return text_saturate(std::int64_t{text_width(text)} * line_height());
}

void draw_glyph(const BitmapFont& font, const BitmapGlyph& glyph, std::uint8_t* at, int columns, int pitch,
                std::uint8_t color) {
  // Rows of a glyph lie stride bytes apart in the data block, while the output rows lie pitch
  // bytes apart.
  const std::int64_t stride = row_bytes(glyph.width);
  const std::uint8_t* row = font.data + glyph.offset;
  if (columns <= 0)
    return;
  // Byte by byte, visiting only the set bits: glyph rows are mostly empty.
  for (int y = 0; y < font.height; ++y, row += stride, at += pitch)
    for (int base = 0; base < columns; base += 8) {
      unsigned bits = row[base >> 3];
      // For example, 3 columns left at base 0 give the mask 0xFF << 5 = 0xE0, which keeps only the
      // three leftmost pixels.
      if (columns - base < 8)
        bits &= 0xFFu << (8 - (columns - base)); // the columns past the cut
      while ((bits & 0xFFu) != 0) {
        // The most significant bit is the leftmost pixel, so the leading zeros give its column;
        // for bits 0x50, columns 1 and then 3 are set.
        const int bit = std::countl_zero(static_cast<std::uint8_t>(bits));
        at[base + bit] = color;
        bits &= ~(0x80u >> bit);
      }
    }
}

void draw_text(std::uint8_t* buffer, const char* text, int width, int pitch, std::uint32_t color) {
  // The shadow goes first, through font_draw_text, one pixel right and one down in color_table[0]
  // with the other flags kept. The text is then drawn over it without the shadow flag.
  if ((color & TEXT_SHADOW) != 0) {
    const std::uint32_t flags = color & ~TEXT_SHADOW & ~0xFFu;
    font_draw_text(buffer + pitch + 1, text, width, pitch, flags | color_table[0]);
    color &= ~TEXT_SHADOW;
  }
  bitmap_font_draw(font_now(), buffer, text, width, pitch, color);
}

constexpr FontManager bitmap_manager{
    .low = 0,
    .high = BITMAP_FONT_COUNT - 1,
    .select = select,
    .draw_text = draw_text,
    .line_height = line_height,
    .text_width = text_width,
    .glyph_width = glyph_width,
    .fixed_width = fixed_width,
    .letter_gap = letter_gap,
    .text_area = text_area,
    .cell_width = cell_width,
};

// Checks the header and entries against the file's length and every glyph
// against the data block; sets the widest width and the block's size.
bool check_glyphs(BitmapFont& font, std::int64_t data_available) {
  std::int32_t widest = 0;
  // Parsing guarantees count >= 1 before this is called. The last entry's bitmap end defines the
  // data block, and any glyph reaching past it is refused.
  const BitmapGlyph& last = font.glyphs[font.count - 1];
  if (last.width < 0 || last.offset < 0)
    return false;
  // For example, offset 40, height 10 and width 12 give 40 + 10 * 2 = 60 bytes.
  const std::int64_t data_size = last.offset + font.height * row_bytes(last.width);
  if (data_size > data_available)
    return false;
  for (std::int32_t i = 0; i < font.count; ++i) {
    const BitmapGlyph& glyph = font.glyphs[i];
    if (glyph.width < 0 || glyph.offset < 0 ||
        glyph.offset + font.height * row_bytes(glyph.width) > data_size)
      return false;
    widest = std::max(widest, glyph.width);
  }
  font.widest = widest;
  font.data_size = static_cast<std::int32_t>(data_size);
  return true;
}

} // namespace

int bitmap_font_draw(const BitmapFont& font, std::uint8_t* buffer, const char* text, int width, int pitch,
                     std::uint32_t color) {
  if (font.count == 0)
    return 0;
  const auto ink = static_cast<std::uint8_t>(color & 0xFF);
  // Only with TEXT_MONO does text_run get a fixed cell; otherwise the cell is 0.
  const std::int64_t cell = std::int64_t{font.widest} + font.spacing;
  const TextRun run{
      .width = width, .spacing = font.spacing, .cell = (color & TEXT_MONO) != 0 ? text_saturate(cell) : 0};
  const int end = text_run(
      text, run, [&](unsigned char c) { return has(font, c) ? font.glyphs[c].width : -1; },
      [&](unsigned char c, int x) {
        const BitmapGlyph& glyph = font.glyphs[c];
        // Never past the available width, whatever the cell arithmetic gives.
        const int columns = std::min(glyph.width, width - x);
        draw_glyph(font, glyph, buffer + x, columns, pitch, ink);
      });
  // The underline lies on the font's bottom row and runs up to where the text ended.
  if ((color & TEXT_UNDERLINE) != 0 && font.height > 0)
    text_underline(buffer, pitch, font.height - 1, end, ink);
  return end;
}

int bitmap_font_parse(const std::uint8_t* bytes, std::size_t size, BitmapFont& font) {
  // Freed first, so on any failure `font` is left absent.
  bitmap_font_free(font);
  if (size < BITMAP_FONT_HEADER)
    return -1;
  BitmapFont loaded{};
  loaded.count = little32(bytes);
  loaded.height = little32(bytes + 4);
  loaded.spacing = little32(bytes + 8);
  // Computed in 64 bits, so a huge count cannot overflow before it is compared with what the file
  // holds.
  const std::int64_t entries = std::int64_t{loaded.count} * BITMAP_FONT_ENTRY;
  const auto available = static_cast<std::int64_t>(size) - BITMAP_FONT_HEADER;
  // Negative spacing would walk the text left of its start.
  if (loaded.count < 1 || loaded.height < 0 || loaded.spacing < 0 || entries > available)
    return -1;
  bool ok = false;
  loaded.glyphs = static_cast<BitmapGlyph*>(lib_malloc(sizeof(BitmapGlyph) * loaded.count));
  if (loaded.glyphs != nullptr) {
    const std::uint8_t* entry = bytes + BITMAP_FONT_HEADER;
    for (std::int32_t i = 0; i < loaded.count; ++i, entry += BITMAP_FONT_ENTRY)
      loaded.glyphs[i] = {little32(entry), little32(entry + 4)};
    // Only the bytes after the entry table count as data.
    if (check_glyphs(loaded, available - entries)) {
      // One byte more than needed keeps an empty block a real allocation.
      loaded.data = static_cast<std::uint8_t*>(lib_malloc(static_cast<std::size_t>(loaded.data_size) + 1));
      if (loaded.data != nullptr) {
        std::copy_n(bytes + BITMAP_FONT_HEADER + entries, loaded.data_size, loaded.data);
        ok = true;
      }
    }
  }
  if (!ok) {
    bitmap_font_free(loaded);
    return -1;
  }
  // Assigned only after full success, and `font` then owns both allocations.
  font = loaded;
  return 0;
}

int bitmap_font_load(const char* name, BitmapFont& font) {
  bitmap_font_free(font);
  ArchiveFile* file = afile_open(name, "rb");
  if (file == nullptr)
    return -1;
  // An empty or failed length gives no buffer and makes the load return -1.
  const long length = afile_length(file);
  std::uint8_t* bytes =
      length > 0 ? static_cast<std::uint8_t*>(lib_malloc(static_cast<std::size_t>(length))) : nullptr;
  const bool read = bytes != nullptr && afile_read(bytes, static_cast<std::size_t>(length), 1, file) == 1;
  afile_close(file);
  const int result = read ? bitmap_font_parse(bytes, static_cast<std::size_t>(length), font) : -1;
  // Freed in every case, because parsing copies what it keeps.
  lib_free(bytes);
  return result;
}

void bitmap_font_free(BitmapFont& font) {
  lib_free(font.glyphs);
  lib_free(font.data);
  font = {};
}

int font_start() {
  int first = -1;
  for (int n = 0; n < BITMAP_FONT_COUNT; ++n) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "font%d.fon", n);
    // Every slot is tried, and first keeps the lowest number that loaded.
    if (bitmap_font_load(name.data(), fonts[n]) == 0 && first < 0)
      first = n;
  }
  if (first < 0)
    return -1;
  // A second start finds the range owned by the first one's registration.
  font_register_manager(&bitmap_manager);
  current = first;
  font_select(first);
  return 0;
}

void font_stop() {
  for (BitmapFont& font : fonts)
    bitmap_font_free(font);
}

// A number out of range gets a static font with count 0, so callers always receive a valid
// reference.
const BitmapFont& bitmap_font(int n) {
  static const BitmapFont absent{};
  return n >= 0 && n < BITMAP_FONT_COUNT ? fonts[n] : absent;
}
