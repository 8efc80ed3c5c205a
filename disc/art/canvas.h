// The drawing surface of the art recipe: true-colour pixels with opacity in
// floating point, coverage masks for shapes and letters, and the few
// operations the pictures are painted with (gradients, masks laid on with a
// colour, blur for glows).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Rgb {
  float r = 0, g = 0, b = 0;
};

constexpr Rgb rgb8(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb c, float f);

// A colour along stops at rising positions; clamped outside them.
struct Stop {
  float at;
  Rgb colour;
};
Rgb ramp(const std::vector<Stop>& stops, float at);

// Coverage 0..1 per pixel, placed at (x, y) when laid on a canvas.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> cover;
  float at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.0f
                                                       : cover[static_cast<std::size_t>(y) * width + x];
  }
};

// Coverage of a shape given by an inside test in pixel coordinates, sampled
// n x n times per pixel.
Mask shape_mask(int width, int height, const std::function<bool(float x, float y)>& inside, int n = 4);
// A box blur run three times, close to a Gaussian; the mask grows by the
// blur's reach on every side.
Mask blurred(const Mask& mask, int radius);

class Canvas {
public:
  Canvas(int width, int height, Rgb fill = {}, float opacity = 1.0f);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return colour_[index(x, y)]; }
  Rgb at(int x, int y) const { return colour_[index(x, y)]; }
  float opacity(int x, int y) const { return opacity_[index(x, y)]; }

  // Every pixel from the function of its position.
  void paint(const std::function<Rgb(int x, int y)>& colour);
  // The mask at (x, y), each covered pixel moved toward the colour by its
  // coverage times `strength`; opacity grows the same way.
  void lay(const Mask& mask, int x, int y, const std::function<Rgb(int x, int y)>& colour,
           float strength = 1.0f);
  void lay(const Mask& mask, int x, int y, Rgb colour, float strength = 1.0f);
  // Adds light: colour times coverage times strength, limited to white.
  void glow(const Mask& mask, int x, int y, Rgb colour, float strength);
  // 0xAARRGGBB, opacity below one half written as fully transparent.
  std::vector<std::uint32_t> argb() const;

private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
  int width_;
  int height_;
  std::vector<Rgb> colour_;
  std::vector<float> opacity_;
};

// Deterministic noise in 0..1 for a position and a seed.
float hash_noise(int x, int y, std::uint32_t seed);
