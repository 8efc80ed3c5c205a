// A small painter for the disc's menu pictures: a true-colour picture in
// floating point and the shapes the recipes need, each drawn with
// anti-aliased edges by its coverage of a pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Rgb {
  float r = 0, g = 0, b = 0;
};

// "#rrggbb" as a constant.
constexpr Rgb hex(std::uint32_t value) {
  return {static_cast<float>((value >> 16) & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
          static_cast<float>(value & 0xFF) / 255.0f};
}

Rgb mix(Rgb a, Rgb b, float t);

// Colour stops along 0..1, evenly spread.
Rgb ramp(const std::vector<Rgb>& stops, float t);

struct Art {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  std::vector<float> alpha; // 1 opaque; only the icon has transparent pixels

  Art(int w, int h);
  Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Lays `colour` over the pixel with opacity `amount` (clamped to 0..1).
  void blend(int x, int y, Rgb colour, float amount);
  // Every pixel coloured by a function of its centre.
  void paint(const std::function<Rgb(float x, float y)>& colour);
  // The part of `source` at (sx, sy) of this picture's size.
  void copy_from(const Art& source, int sx, int sy);
  // 8-bit RGBA, alpha 255 or 0.
  std::vector<std::uint8_t> rgba() const;
};

// Shapes given by a signed distance (negative inside), filled with a
// colour function, over the pixels of the bounding box.
void fill_shape(Art& art, int x0, int y0, int x1, int y1,
                const std::function<float(float x, float y)>& distance,
                const std::function<Rgb(float x, float y)>& colour, float opacity = 1.0f);

float distance_circle(float x, float y, float cx, float cy, float radius);
float distance_rounded_rect(float x, float y, float left, float top, float right, float bottom, float radius);
float distance_segment(float x, float y, float ax, float ay, float bx, float by, float half_width);

// Everything below the curve y = top(x) in the columns x0..x1 (a
// silhouette of hills or banks), with an anti-aliased top edge.
void fill_below(Art& art, int x0, int x1, const std::function<float(float x)>& top,
                const std::function<Rgb(float x, float y)>& colour);
