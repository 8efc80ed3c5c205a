/*
 * Keeps a width by height grid of colours with a parallel grid of opacities, both indexed through
 * index(x, y). paint replaces every colour, lay blends a colour into pixels under a mask and
 * raises their opacity, and glow adds colour without touching opacity. argb and rgba export 8-bit
 * channels, with opacity reduced to fully opaque or fully clear at 0.5.
 */
#include "tools/painting/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps to 0 to 1 and rounds, so 0.5 becomes 128 and anything above 1 becomes 255.
std::uint8_t byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Canvas::Canvas(int width, int height, Rgb fill, float opacity)
    : width_(width), height_(height), colour_(static_cast<std::size_t>(width) * height, fill),
      opacity_(static_cast<std::size_t>(width) * height, opacity) {}

void Canvas::paint(const std::function<Rgb(int x, int y)>& colour) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      colour_[index(x, y)] = colour(x, y);
}

void Canvas::lay(const Mask& mask, int x, int y, const std::function<Rgb(int x, int y)>& colour,
                 float strength) {
  each_covered(mask, x, y, [&](int cx, int cy, float cover) {
    const float c = cover * strength;
    if (c <= 0.0f)
      return;
    // t caps the blend at 1; opacity moves toward 1 by the same fraction, e.g. opacity 0.4 with t
    // 0.5 becomes 0.7.
    const float t = std::min(c, 1.0f);
    colour_[index(cx, cy)] = mix(colour_[index(cx, cy)], colour(cx, cy), t);
    float& o = opacity_[index(cx, cy)];
    o = o + (1.0f - o) * t;
  });
}

void Canvas::lay(const Mask& mask, int x, int y, Rgb colour, float strength) {
  lay(
      mask, x, y, [colour](int, int) { return colour; }, strength);
}

void Canvas::glow(const Mask& mask, int x, int y, Rgb colour, float strength) {
  each_covered(mask, x, y, [&](int cx, int cy, float cover) {
    const float c = cover * strength;
    Rgb& p = colour_[index(cx, cy)];
    // Additive, each channel clamped at 1, so repeated glows saturate instead of overflowing.
    p = {std::min(1.0f, p.r + colour.r * c), std::min(1.0f, p.g + colour.g * c),
         std::min(1.0f, p.b + colour.b * c)};
  });
}

std::vector<std::uint32_t> Canvas::argb() const {
  std::vector<std::uint32_t> out(colour_.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint32_t a = opacity_[i] >= 0.5f ? 0xFFu : 0u;
    out[i] = a << 24 | std::uint32_t{byte(colour_[i].r)} << 16 | std::uint32_t{byte(colour_[i].g)} << 8 |
             byte(colour_[i].b);
  }
  return out;
}

std::vector<std::uint8_t> Canvas::rgba() const {
  std::vector<std::uint8_t> out(colour_.size() * 4);
  for (std::size_t i = 0; i < colour_.size(); ++i) {
    out[4 * i] = byte(colour_[i].r);
    out[4 * i + 1] = byte(colour_[i].g);
    out[4 * i + 2] = byte(colour_[i].b);
    out[4 * i + 3] = opacity_[i] >= 0.5f ? 255 : 0;
  }
  return out;
}

// Mixes the seed and coordinates with multiplies and xor-shifts, then keeps the low 24 bits,
// giving a value in [0, 1) that repeats exactly for the same x, y and seed.
float hash_noise(int x, int y, std::uint32_t seed) {
  std::uint32_t h =
      seed ^ (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(y) * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}
