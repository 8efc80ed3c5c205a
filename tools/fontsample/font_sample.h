// A sample sheet of a font file: a pangram, then every code 32..255 in rows
// of 32, in black on white with a grey ramp palette (index i is grey i, so
// the anti-aliased levels show as their blend of black into white).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontSample {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height palette indices
  std::vector<std::uint8_t> palette; // 256 x red, green, blue, 8-bit
};

inline constexpr int FONT_SAMPLE_MARGIN = 4;
inline constexpr int FONT_SAMPLE_PER_ROW = 32;
inline constexpr char FONT_SAMPLE_PANGRAM[] = "The quick brown fox jumps over the lazy dog 0123456789";

// Renders the bytes of a ".fon" file (`anti_aliased` false) or an ".aaf"
// file. False with `error` set when the font is refused. Replaces the
// colour tables' palette with the grey ramp.
bool font_sample_render(const std::vector<std::uint8_t>& file, bool anti_aliased, FontSample& sample,
                        std::string& error);
