// The palette and the colour tables. Colours are named as 15-bit values
// (red5 << 10 | green5 << 5 | blue5) and turned into palette indices through
// color_table; shading, mixing and translucency are precomputed 256 x 256 and
// 16 x 256 tables, so drawing code never does colour arithmetic per pixel.
// The tables come from "color.pal" (color_load_table) or are rebuilt from an
// image's 8-bit palette (color_build_table). Single instance, started and
// stopped explicitly.
#pragma once

#include <cstddef>
#include <cstdint>

// The "CWEN" tag after the colour table in "color.pal": the three 256 x 256
// tables follow it.
inline constexpr std::uint8_t COLOR_FILE_TAG[4] = {0x43, 0x57, 0x45, 0x4E};
inline constexpr std::size_t COLOR_PALETTE_BYTES = 768;
inline constexpr std::size_t COLOR_TABLE_CELLS = 32768;
inline constexpr std::size_t COLOR_FILE_SHORT_SIZE = COLOR_PALETTE_BYTES + COLOR_TABLE_CELLS; // 33536
inline constexpr std::size_t COLOR_FILE_FULL_SIZE = COLOR_FILE_SHORT_SIZE + 4 + 3 * 65536;    // 230148
// Bytes of one blend table (16 rows of 256) and of its block with the
// reference count in front.
inline constexpr std::size_t BLEND_TABLE_BYTES = 16 * 256;
inline constexpr std::size_t BLEND_BLOCK_BYTES = 4 + BLEND_TABLE_BYTES;
// Open flag that selects reading in binary mode ("rb").
inline constexpr int COLOR_OPEN_READ_BINARY = 0x200;

// The tables, read directly by the drawing code.
// Logical palette: 256 entries of red, green, blue in 0..63.
extern const std::uint8_t (&color_palette)[COLOR_PALETTE_BYTES];
// 1 where the entry may be chosen, 0 where it is reserved or unusable.
extern const std::uint8_t (&color_valid)[256];
// Palette index for every 15-bit colour.
extern const std::uint8_t (&color_table)[COLOR_TABLE_CELLS];
// [colour][level]: level 0..127 darkens toward black by level/128, 128..255
// lightens toward white by (level-128)/128.
extern const std::uint8_t (&intensity_table)[256][256];
// [a][b]: additive and multiplicative (filter) mix of two colours.
extern const std::uint8_t (&mix_add_table)[256][256];
extern const std::uint8_t (&mix_mul_table)[256][256];

// The file operations used to read "color.pal". open gets the name and
// COLOR_OPEN_READ_BINARY and returns a handle or null; read returns the
// bytes it put into the buffer. A missing open makes every load fail; a
// missing read reads nothing; a missing close does nothing.
struct ColorFileIo {
  void* (*open)(const char* name, int flags) = nullptr;
  std::size_t (*read)(void* buffer, std::size_t count, void* file) = nullptr;
  void (*close)(void* file) = nullptr;
};
// The allocator of the blend tables.
struct ColorMemory {
  void* (*allocate)(std::size_t size) = nullptr;
  void* (*reallocate)(void* block, std::size_t size) = nullptr;
  void (*release)(void* block) = nullptr;
};

// Sets the brightness map for gamma 1.0 and loads "color.pal"; on success
// sends its palette to the display. 1, or 0 when the file cannot be loaded.
// A second call while started does nothing and returns 1.
int color_start();
// Drops the module's own reference to every blend table (those nobody else
// holds are freed) and ends the started state.
void color_stop();

// Installs the file operations (the archive layer's streams by default).
void color_set_file_io(const ColorFileIo& io);
// Installs the allocator of the blend tables and the work buffers (lib_malloc, lib_realloc, lib_free
// by default); members left null fall back to those.
void color_set_memory(const ColorMemory& memory);

// Loads palette, colour table and, after the tag, the three 256 x 256 tables
// (computed when the tag is absent); rebuilds the existing blend tables.
// 1, or 0 when the file cannot be opened, is shorter than palette and colour
// table, carries the tag but not all three tables, or holds bytes after its
// last table. On 0 nothing changes.
int color_load_table(const char* name);

// Replaces the palette from 768 bytes of 8-bit components and rebuilds every
// table (incremental inverse colour map). `exclude` is null or 256 flags; a
// flagged entry keeps its palette entry and is marked unusable. 0, or 1 when
// the work buffer cannot be allocated (nothing changes). The hardware palette
// is not touched.
int color_build_table(const std::uint8_t* palette8, const std::uint8_t* exclude);

// Remembers a 768-byte 6-bit palette as the current hardware palette and
// sends it through the brightness map to the display.
void palette_set(const std::uint8_t* palette);
// The palette last given to palette_set.
const std::uint8_t* palette_get_current();
// The brightness map: entry i = i to the power gamma, in 0..63.
void palette_set_gamma(double gamma);
const std::uint8_t* palette_brightness_map();

// ((red >> 1) << 10) | ((green >> 1) << 5) | (blue >> 1) of a 6-bit entry.
constexpr int color_rgb15(int red6, int green6, int blue6) {
  return ((red6 >> 1) << 10) | ((green6 >> 1) << 5) | (blue6 >> 1);
}
// color_table entry of a 15-bit colour (only its low 15 bits count).
int color_rgb_to_index(int rgb15);
// color_valid flag of a palette index (0 outside 0..255).
int color_is_valid(int index);
// intensity_table[colour][level >> 9], with the level a 16.16 fraction of
// full brightness (65536 unchanged), held to 0..131071.
int intensity_lookup(int level, int colour);

// The colour's blend table (row 0 identity, rows 1..7 every colour moved
// toward it by k/7, rows 8..15 it lightened in eight constant rows),
// 16 rows of 256 bytes; built on first use. Null when it cannot be
// allocated. Each call takes one reference.
const std::uint8_t* blend_table_get(int colour);
// Gives one reference back; the table is freed when none is left.
void blend_table_release(int colour);
// References held on the colour's table (0 when it has none).
int blend_table_references(int colour);
