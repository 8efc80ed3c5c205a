/*
 * Loads anti-aliased fonts into sixteen module slots and exposes them through a FontManager record
 * whose functions all act on the current slot. aa_font_load reads and decodes the header, copies
 * the pixel block and validates it with check_font before the slot takes ownership; aa_font_parse
 * does the same from memory. select changes the current slot by font number. Every measuring
 * function returns 0, and drawing does nothing, while no font is available. Drawing borrows the
 * blend table of the text colour and releases it afterwards.
 */
#include "graphics/fontmgr.h"

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/track_memory.h"
#include "graphics/color.h"
#include "graphics/text_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* MODULE = "fontmgr";
constexpr std::array<std::uint8_t, 4> MAGIC{'A', 'A', 'F', 'F'};
constexpr unsigned char SPACE = 32;

// Slot n holds font number AA_FONT_FIRST_NUMBER + n. available and current are set by aa_font_init
// and reset by aa_font_exit.
std::array<AaFont, AA_FONT_SLOTS> slots{};
int loaded_count = 0;
bool available = false;
int current = 0;

// The space uses the header's space width rather than its own glyph entry.
int advance_of(const AaFont& font, unsigned char c) {
  return c == SPACE ? font.space_width : font.glyphs[c].width;
}

// A fixed-pitch cell is the wider of the space and the widest glyph, plus spacing. Space 4, widest
// 9 and spacing 1 give 10.
int cell_of(const AaFont& font) {
  return std::max<int>(font.space_width, font.widest) + font.spacing;
}

const AaFont* font_now() {
  return available ? &slots[current] : nullptr;
}

void select(int number) {
  const int k = number - AA_FONT_FIRST_NUMBER;
  if (available && k >= 0 && k < AA_FONT_SLOTS && k <= loaded_count && slots[k].pixels != nullptr)
    current = k;
}

int line_height() {
  const AaFont* font = font_now();
  return font != nullptr ? font->glyph_height + font->line_gap : 0;
}

int letter_gap() {
  const AaFont* font = font_now();
  return font != nullptr ? font->spacing : 0;
}

int glyph_width(char c) {
  const AaFont* font = font_now();
  return font != nullptr ? advance_of(*font, static_cast<unsigned char>(c)) : 0;
}

int text_width(const char* text) {
  const AaFont* font = font_now();
  if (font == nullptr)
    return 0;
  std::int64_t sum = 0;
  for (const char* p = text; *p != '\0'; ++p)
    sum += advance_of(*font, static_cast<unsigned char>(*p)) + font->spacing;
  return text_saturate(sum);
}

int cell_width() {
  const AaFont* font = font_now();
  return font != nullptr ? cell_of(*font) : 0;
}

int fixed_width(const char* text) {
  return text_saturate(std::int64_t{cell_width()} * static_cast<std::int64_t>(std::strlen(text)));
}

int text_area(const char* text) {
  return text_saturate(std::int64_t{text_width(text)} * line_height());
}

void draw_text(std::uint8_t* buffer, const char* text, int width, int pitch, std::uint32_t color) {
  // The shadow is drawn first through font_draw_text, one row down and one column right. Its
  // colour byte is replaced by color_table[0] and the other flags are kept, without the shadow
  // flag. Clearing the flag here lets the text itself draw over the shadow.
  if ((color & TEXT_SHADOW) != 0) {
    const std::uint32_t flags = color & ~TEXT_SHADOW & ~0xFFu;
    font_draw_text(buffer + pitch + 1, text, width, pitch, flags | color_table[0]);
    color &= ~TEXT_SHADOW;
  }
  const AaFont* font = font_now();
  if (font == nullptr)
    return;
  const auto ink = static_cast<std::uint8_t>(color & 0xFF);
  // Each table that is obtained is released after use. When none can be had, nothing is drawn.
  const std::uint8_t* blend = blend_table_get(ink);
  if (blend == nullptr)
    return;
  aa_font_draw(*font, blend, buffer, text, width, pitch, color);
  blend_table_release(ink);
}

constexpr FontManager manager{
    .low = AA_FONT_FIRST_NUMBER,
    .high = AA_FONT_LAST_NUMBER,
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

// Every glyph inside the data block and no taller than the line's glyph
// height; every level a row of the blend table.
bool check_font(AaFont& font) {
  int widest = 0;
  for (const AaGlyph& glyph : font.glyphs) {
    // The product is 64-bit and the offset is widened to match, so a large offset or size cannot
    // wrap past pixel_size. Glyphs of zero size are not checked.
    const std::uint64_t size = std::uint64_t{glyph.width} * glyph.height;
    if (size > 0 && (glyph.height > font.glyph_height || glyph.offset + size > font.pixel_size))
      return false;
    widest = std::max<int>(widest, glyph.width);
  }
  font.widest = widest;
  // aa_font_draw uses each level as a blend table row, so every level must be below 16.
  return std::all_of(font.pixels, font.pixels + font.pixel_size,
                     [](std::uint8_t level) { return level < AA_FONT_LEVELS; });
}

// The high byte comes first: the bytes 0x01 0x02 give 258.
std::uint16_t big16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t big32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(big16(p)) << 16 | big16(p + 2);
}

// The tag, the four header values and the 256 glyph entries.
bool decode_header(const std::uint8_t* header, AaFont& font) {
  if (!std::equal(MAGIC.begin(), MAGIC.end(), header))
    return false;
  font.glyph_height = big16(header + 4);
  font.spacing = big16(header + 6);
  font.space_width = big16(header + 8);
  font.line_gap = big16(header + 10);
  const std::uint8_t* entry = header + 12;
  // Each entry takes 8 bytes, so 12 + 256 x 8 = 2060 = AA_FONT_HEADER.
  for (AaGlyph& glyph : font.glyphs) {
    glyph = {big16(entry), big16(entry + 2), big32(entry + 4)};
    entry += 8;
  }
  return true;
}

// One byte more keeps a font without pixel data a real allocation.
std::uint8_t* allocate_pixels(std::uint32_t size) {
  return static_cast<std::uint8_t*>(track_malloc(std::size_t{size} + 1, MODULE, __LINE__));
}

} // namespace

int aa_font_draw(const AaFont& font, const std::uint8_t* blend, std::uint8_t* buffer, const char* text,
                 int width, int pitch, std::uint32_t color) {
  const auto ink = static_cast<std::uint8_t>(color & 0xFF);
  const TextRun run{
      .width = width, .spacing = font.spacing, .cell = (color & TEXT_MONO) != 0 ? cell_of(font) : 0};
  const int end = text_run(
      text, run, [&](unsigned char c) { return advance_of(font, c); },
      [&](unsigned char c, int x) {
        const AaGlyph& glyph = font.glyphs[c];
        // Never past the available width: the space's pixels may be wider
        // than its advance.
        const int columns = std::min<int>(glyph.width, width - x);
        const std::uint8_t* source = font.pixels + glyph.offset;
        std::uint8_t* row =
            buffer + static_cast<std::ptrdiff_t>(font.glyph_height - glyph.height) * pitch + x;
        for (int y = 0; y < glyph.height; ++y, source += glyph.width, row += pitch)
          for (int i = 0; i < columns; ++i)
            row[i] = blend[source[i] * 256 + row[i]];
      });
  if ((color & TEXT_UNDERLINE) != 0 && font.glyph_height > 0)
    text_underline(buffer, pitch, font.glyph_height - 1, end, ink);
  return end;
}

int aa_font_load(const char* name, AaFont& font) {
  // The font is freed first, so a failure leaves it empty. The new font is built in loaded and
  // copied over only on success, which hands the pixel buffer to font.
  aa_font_free(font);
  ArchiveFile* file = afile_open(name, "rb");
  if (file == nullptr)
    return -1;
  const long length = afile_length(file);
  AaFont loaded{};
  std::array<std::uint8_t, AA_FONT_HEADER> header{};
  // Short files are refused before any read, and the header read fails if the file ends early.
  bool ok = length >= AA_FONT_HEADER && afile_read(header.data(), header.size(), 1, file) == 1 &&
            decode_header(header.data(), loaded);
  if (ok) {
    loaded.pixel_size = static_cast<std::uint32_t>(length - AA_FONT_HEADER);
    loaded.pixels = allocate_pixels(loaded.pixel_size);
    // An empty data block skips the read, but check_font still runs and sets widest.
    ok = (loaded.pixel_size == 0 || afile_read(loaded.pixels, loaded.pixel_size, 1, file) == 1) &&
         check_font(loaded);
  }
  afile_close(file);
  if (!ok) {
    aa_font_free(loaded);
    return -1;
  }
  font = loaded;
  return 0;
}

int aa_font_parse(const std::uint8_t* bytes, std::size_t size, AaFont& font) {
  aa_font_free(font);
  AaFont loaded{};
  // The size check keeps the data block's length within pixel_size's 32 bits.
  if (size < AA_FONT_HEADER || size - AA_FONT_HEADER > UINT32_MAX || !decode_header(bytes, loaded))
    return -1;
  loaded.pixel_size = static_cast<std::uint32_t>(size - AA_FONT_HEADER);
  loaded.pixels = allocate_pixels(loaded.pixel_size);
  std::copy_n(bytes + AA_FONT_HEADER, loaded.pixel_size, loaded.pixels);
  if (!check_font(loaded)) {
    aa_font_free(loaded);
    return -1;
  }
  font = loaded;
  return 0;
}

void aa_font_free(AaFont& font) {
  if (font.pixels != nullptr)
    track_free(font.pixels, MODULE, __LINE__);
  font = {};
}

int aa_font_init() {
  // Frees anything a previous init loaded, so the count starts from zero.
  aa_font_exit();
  int first = -1;
  for (int n = 0; n < AA_FONT_SLOTS; ++n) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "font%d.aaf", n);
    // A missing or invalid file leaves its slot empty while the other slots still load.
    if (aa_font_load(name.data(), slots[n]) != 0)
      continue;
    ++loaded_count;
    if (first < 0)
      first = n;
  }
  if (first < 0)
    return -1;
  available = true;
  // The first font that loaded is current even where the selection rule
  // (number - 100 at most the count loaded) would not reach it.
  current = first;
  return 0;
}

void aa_font_exit() {
  for (AaFont& font : slots)
    aa_font_free(font);
  loaded_count = 0;
  available = false;
  current = 0;
}

const FontManager& aa_font_manager() {
  return manager;
}

const AaFont& aa_font(int n) {
  static const AaFont empty{};
  return n >= 0 && n < AA_FONT_SLOTS ? slots[n] : empty;
}

int aa_font_loaded_count() {
  return loaded_count;
}
