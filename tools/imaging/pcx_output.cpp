#include "tools/imaging/pcx_output.h"

#include "graphics/pcx.h"

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

} // namespace

std::vector<std::uint8_t> pcx_encode(int width, int height, const std::uint8_t* pixels,
                                     const std::uint8_t* palette) {
  const int bytes_per_line = width + (width & 1); // rows are padded to an even length
  std::vector<std::uint8_t> out(PCX_HEADER_BYTES, 0);
  out[0] = 10; // manufacturer
  out[1] = 5;  // version with a 256-colour palette
  out[2] = 1;  // run-length encoded
  out[3] = 8;  // bits per pixel
  put16(out, 8, width - 1);
  put16(out, 10, height - 1);
  put16(out, 12, 72);
  put16(out, 14, 72);
  out[65] = 1;
  put16(out, 66, bytes_per_line);
  put16(out, 68, 1); // colour palette
  out.reserve(out.size() + static_cast<std::size_t>(bytes_per_line) * height + PCX_PALETTE_TAIL_BYTES);
  std::vector<std::uint8_t> row(bytes_per_line, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      row[x] = pixels[static_cast<std::size_t>(y) * width + x];
    // Runs stay within a row; a single byte with both top bits set needs a
    // run of one.
    for (int x = 0; x < bytes_per_line;) {
      int run = 1;
      while (x + run < bytes_per_line && run < 63 && row[x + run] == row[x])
        ++run;
      if (run > 1 || (row[x] & 0xC0) == 0xC0)
        out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(row[x]);
      x += run;
    }
  }
  out.push_back(PCX_PALETTE_MARKER);
  out.insert(out.end(), palette, palette + 768);
  return out;
}
