// Raster operations on 8-bit buffers (one palette index per pixel, rows
// `pitch` bytes apart). No clipping: callers pass rectangles inside their
// buffers. Width or height 0 does nothing; source and destination of the
// copies must not overlap.
#pragma once

#include <cstdint>

// A tiling texture: its size, then width x height pixels row by row.
struct BlitTexture {
  std::int16_t width;
  std::int16_t height;
  const std::uint8_t* pixels;
};

void blit_copy(const std::uint8_t* source, int width, int height, int source_pitch, std::uint8_t* destination,
               int destination_pitch);
// As blit_copy, but source pixels 0 leave the destination as it was.
void blit_copy_keyed(const std::uint8_t* source, int width, int height, int source_pitch,
                     std::uint8_t* destination, int destination_pitch);
void blit_fill(std::uint8_t* buffer, int width, int height, int pitch, std::uint8_t color);
// Texture pixel (texture_x, texture_y), each taken modulo the texture's size,
// lands on the rectangle's top-left pixel; the texture repeats both ways.
void blit_tile(std::uint8_t* buffer, int width, int height, int pitch, const BlitTexture& texture,
               int texture_x, int texture_y);
// Each pixel p becomes intensity_table[p][147]. Does nothing until the colour
// tables have given the platform their intensity table.
void blit_brighten(std::uint8_t* buffer, int width, int height, int pitch);
// Every a becomes b and every b becomes a.
void blit_replace_color(std::uint8_t* buffer, int width, int height, int pitch, std::uint8_t a,
                        std::uint8_t b);
// A line drawn from four points at once (the ends and twice the midpoint).
// A vertical line includes both ends, a horizontal one leaves out its right
// end; every other line covers every column (every row when steep) between
// its ends, and no pixel falls outside the ends' bounding box.
void blit_line(std::uint8_t* buffer, int pitch, int x1, int y1, int x2, int y2, std::uint8_t color);
// The rectangle's outline, (left, top) to (right, bottom) inclusive.
void blit_frame(std::uint8_t* buffer, int pitch, int left, int top, int right, int bottom,
                std::uint8_t color);
// Light top and left, dark bottom and right (top-right corner dark,
// bottom-left light).
void blit_bevel_frame(std::uint8_t* buffer, int pitch, int left, int top, int right, int bottom,
                      std::uint8_t light, std::uint8_t dark);

// The colour tables' intensity table, [colour][level], 256 x 256 bytes; null
// while there is none. Set by the colour module when it builds the table.
void blit_set_intensity_table(const std::uint8_t (*table)[256]);

// "SIMD in use": the wide copy paths (SSE2, AVX2 where the processor has it)
// replace the 8-byte MMX moves; results are identical either way. The
// processor is probed once, on the first call; the flag only turns on when
// it has the vector unit.
void mmx_enable(int flag);
int mmx_in_use();

// The widest vector unit the wide paths may use. The processor decides the
// level; tests and benchmarks lower the cap to exercise the narrower paths
// on a machine that has the wider ones.
enum class BlitSimd : std::uint8_t { plain, sse2, avx2 };
void blit_simd_cap(BlitSimd widest);
// The widest unit both the processor and the cap allow, whether or not SIMD
// is in use (the display's true-colour conversion takes it always).
BlitSimd blit_simd_widest();
// The path the copies, the keyed copies and the fills take now: plain while
// SIMD is not in use, else blit_simd_widest().
BlitSimd blit_simd_level();
