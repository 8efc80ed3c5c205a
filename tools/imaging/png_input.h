// PNG pictures as the converters need them: a paletted picture keeps its
// indices and palette exactly; any other is expanded to 8-bit RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngInput {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> indices; // indexed: width x height
  std::vector<std::uint8_t> palette; // indexed: 768 bytes, entries past the file's PLTE black
  int palette_entries = 0;           // indexed: entries in the file's PLTE
  std::vector<std::uint8_t> alpha;   // indexed: 256 opacities from tRNS (255 without)
  std::vector<std::uint8_t> rgba;    // otherwise: width x height x 4
};

// False with `error` naming the file and the fault.
bool png_read_input(const std::string& path, PngInput& image, std::string& error);
