// The drawing surface of the disc's pictures: true-colour pixels with an
// opacity, in floating point, painted by functions of the position and by
// coverage masks laid on with a colour.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/painting/colour.h"
#include "tools/painting/mask.h"

class Canvas {
public:
  Canvas(int width, int height, Rgb fill = {}, float opacity = 1.0f);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return colour_[index(x, y)]; }
  Rgb at(int x, int y) const { return colour_[index(x, y)]; }
  float& opacity(int x, int y) { return opacity_[index(x, y)]; }
  float opacity(int x, int y) const { return opacity_[index(x, y)]; }

  // Every pixel from the function of its position.
  void paint(const std::function<Rgb(int x, int y)>& colour);
  // The mask at (x, y), each covered pixel moved toward the colour (of the
  // canvas position) by its coverage times `strength`, at most all the
  // way; opacity grows the same way. Pixels off the canvas are left out.
  void lay(const Mask& mask, int x, int y, const std::function<Rgb(int x, int y)>& colour,
           float strength = 1.0f);
  void lay(const Mask& mask, int x, int y, Rgb colour, float strength = 1.0f);
  // Adds light: colour times coverage times strength, limited to white.
  void glow(const Mask& mask, int x, int y, Rgb colour, float strength);
  // 0xAARRGGBB per pixel, and 8-bit R, G, B, A bytes; opacity below one
  // half is written as fully transparent, the rest as opaque.
  std::vector<std::uint32_t> argb() const;
  std::vector<std::uint8_t> rgba() const;

private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
  // Calls visit(x, y, coverage) for every pixel of the mask at (left, top)
  // that falls on the canvas, in canvas coordinates.
  template <typename Visit> void each_covered(const Mask& mask, int left, int top, Visit visit) {
    for (int my = 0; my < mask.height; ++my) {
      const int cy = top + my;
      if (cy < 0 || cy >= height_)
        continue;
      for (int mx = 0; mx < mask.width; ++mx) {
        const int cx = left + mx;
        if (cx >= 0 && cx < width_)
          visit(cx, cy, mask.cover[static_cast<std::size_t>(my) * mask.width + mx]);
      }
    }
  }
  int width_;
  int height_;
  std::vector<Rgb> colour_;
  std::vector<float> opacity_;
};

// Deterministic noise in 0..1 for a position and a seed: the same picture
// on every build.
float hash_noise(int x, int y, std::uint32_t seed);
