// An 8-bit buffer with a recognisable background, larger than what a test
// draws into, so that a stray write anywhere shows.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

struct Canvas {
  int width;
  int height;
  std::vector<std::uint8_t> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13) % 97);
  }
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t* origin(int x, int y) { return &at(x, y); }
};

} // namespace test_support
