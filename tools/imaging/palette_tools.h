// Palettes for the converters: read from a PCX, a paletted PNG or a
// "color.pal"; pictures quantised or mapped onto them; and the image of a
// "color.pal" built by the program's own colour module.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PaletteChoice {
  std::vector<std::uint8_t> rgb8 = std::vector<std::uint8_t>(768, 0); // 8-bit components
  std::array<std::uint8_t, 256> usable{};                             // 1 where a pixel may take the entry
};

// PCX (needs its 256-colour palette), paletted PNG, or "color.pal" (6-bit
// components widened to 8 bits; entries marked unusable stay unusable).
bool palette_read(const std::string& path, PaletteChoice& palette, std::string& error);

// Index 0 is kept for transparent pixels (alpha below 128) and is black;
// the others take indices 1..255.
// Quantises 8-bit RGBA with libimagequant (dither 0..1).
bool quantize_rgba(int width, int height, const std::vector<std::uint8_t>& rgba, float dither,
                   std::vector<std::uint8_t>& indices, std::vector<std::uint8_t>& palette8,
                   std::string& error);
// Maps every pixel to the nearest usable entry among 1..255; with `dither`
// above 0, to the nearest entry of its colour plus that share of the error
// its neighbours left (error diffusion), so that gradients keep their mean
// colour instead of breaking into bands.
bool map_rgba(int width, int height, const std::vector<std::uint8_t>& rgba, const PaletteChoice& palette,
              std::vector<std::uint8_t>& indices, std::string& error, float dither = 0.0f);

// Rebuilds the colour module's tables from an 8-bit palette and returns the
// bytes of a tagged "color.pal": 6-bit palette, colour table, "CWEN",
// intensity, additive and multiplicative mix tables.
// False when the colour module has no memory for its work buffer.
bool color_file_image(const std::vector<std::uint8_t>& palette8, std::vector<std::uint8_t>& out);
