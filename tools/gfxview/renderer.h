// gfxview's renderers: each kind of file it shows is one renderer that says
// whether it takes a file and draws it into an 8-bit canvas with a palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;                                      // width x height indices
  std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0); // 8-bit red, green, blue

  void resize(int w, int h, std::uint8_t background) {
    width = w;
    height = h;
    pixels.assign(static_cast<std::size_t>(w) * h, background);
  }
  void fill(int x, int y, int w, int h, std::uint8_t index) {
    for (int row = y; row < y + h; ++row) {
      for (int col = x; col < x + w; ++col) {
        if (col >= 0 && col < width && row >= 0 && row < height)
          pixels[static_cast<std::size_t>(row) * width + col] = index;
      }
    }
  }
};

struct GfxRenderer {
  const char* kind; // named in messages: "PCX picture"
  // Whether the file is of this kind, by its name and bytes.
  bool (*accepts)(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // False with `error` naming the fault (the caller adds the file's name).
  bool (*render)(const std::vector<std::uint8_t>& bytes, Canvas& canvas, std::string& error);
  // One line for gfxview -h.
  const char* help;
};

bool name_ends_with(const std::string& path, const char* suffix); // ASCII case-insensitive

extern const GfxRenderer gfx_render_pcx;
extern const GfxRenderer gfx_render_palette;
extern const GfxRenderer gfx_render_bitmap_font;
extern const GfxRenderer gfx_render_aa_font;
extern const GfxRenderer gfx_render_bmp;
