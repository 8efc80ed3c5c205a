/*
 * Supplies the colour arithmetic, gradient ramps, coverage masks and the canvas that the art
 * recipe paints with. Shapes become masks by supersampling an inside test in shape_mask, and
 * blurred spreads a mask with repeated box passes. Canvas::lay then blends a mask's colour into
 * the pixels and raises their opacity, while glow only adds light. argb turns the floating-point
 * pixels into packed bytes with a hard opacity cut, and hash_noise gives repeatable per-pixel
 * noise.
 */
#include "disc/art/canvas.h"

#include <algorithm>
#include <cmath>

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, float f) {
  return {c.r * f, c.g * f, c.b * f};
}

// An empty stop list yields black, the default Rgb; positions outside the stops take the nearest
// end stop's colour.
Rgb ramp(const std::vector<Stop>& stops, float at) {
  if (stops.empty())
    return {};
  if (at <= stops.front().at)
    return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (at <= stops[i].at) {
      const float span = stops[i].at - stops[i - 1].at;
      // Two stops at the same position give span 0, so t is 1 and the later stop's colour wins.
      // For stops at 0 and 1 with at 0.25, t is 0.25 and the smoothstep gives 0.15625 rather than
      // 0.25.
      const float t = span > 0 ? (at - stops[i - 1].at) / span : 1.0f;
      // Smoothstep between stops, so that the joins do not show as edges.
      return mix(stops[i - 1].colour, stops[i].colour, t * t * (3 - 2 * t));
    }
  }
  return stops.back().colour;
}

// Each pixel is tested at the centres of an n x n grid of sub-cells, and each hit adds 1/(n*n).
// With n 4 the offsets are 0.125, 0.375, 0.625 and 0.875, so a pixel cut in half by an edge gets
// 8/16 = 0.5.
Mask shape_mask(int width, int height, const std::function<bool(float x, float y)>& inside, int n) {
  Mask mask{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f)};
  const float step = 1.0f / static_cast<float>(n);
  const float share = 1.0f / static_cast<float>(n * n);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float c = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx)
          if (inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) * step,
                     static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) * step))
            c += share;
      mask.cover[static_cast<std::size_t>(y) * width + x] = c;
    }
  }
  return mask;
}

namespace {

// One box-blur pass along rows (dx 1) or columns, in place.
void box_pass(std::vector<float>& v, int width, int height, int radius, bool rows) {
  // One routine serves both directions: `lines` counts the rows or columns and `length` is how far
  // each one runs.
  const int lines = rows ? height : width;
  const int length = rows ? width : height;
  std::vector<float> line(static_cast<std::size_t>(length));
  const float inv = 1.0f / static_cast<float>(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    // Sums go into `line` first, because writing cells in place would feed already-blurred values
    // into the sums still to come.
    auto cell = [&](int i) -> float& {
      return rows ? v[static_cast<std::size_t>(l) * width + i] : v[static_cast<std::size_t>(i) * width + l];
    };
    float sum = 0;
    // The first window spans -radius..radius around cell 0, with cells off the edge counted as
    // zero.
    for (int i = -radius; i <= radius; ++i)
      sum += i >= 0 && i < length ? cell(i) : 0.0f;
    for (int i = 0; i < length; ++i) {
      line[static_cast<std::size_t>(i)] = sum * inv;
      const int out = i - radius;
      const int in = i + radius + 1;
      // The window slides one cell: the cell entering at i+radius+1 is added and the one leaving
      // at i-radius is dropped, so each output costs constant time whatever the radius.
      sum += (in < length ? cell(in) : 0.0f) - (out >= 0 ? cell(out) : 0.0f);
    }
    for (int i = 0; i < length; ++i)
      cell(i) = line[static_cast<std::size_t>(i)];
  }
}

} // namespace

Mask blurred(const Mask& mask, int radius) {
  // Each of the three passes reaches `radius` further out, so the mask is padded by 3*radius of
  // zeros on every side to keep the spread from being clipped. A 10x10 mask with radius 2 becomes
  // 22x22.
  const int grow = 3 * radius;
  Mask out{mask.width + 2 * grow, mask.height + 2 * grow, {}};
  out.cover.assign(static_cast<std::size_t>(out.width) * out.height, 0.0f);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      out.cover[static_cast<std::size_t>(y + grow) * out.width + x + grow] = mask.at(x, y);
  for (int pass = 0; pass < 3; ++pass) {
    box_pass(out.cover, out.width, out.height, radius, true);
    box_pass(out.cover, out.width, out.height, radius, false);
  }
  return out;
}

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
  for (int my = 0; my < mask.height; ++my) {
    const int cy = y + my;
    if (cy < 0 || cy >= height_)
      continue;
    for (int mx = 0; mx < mask.width; ++mx) {
      const int cx = x + mx;
      const float c = mask.cover[static_cast<std::size_t>(my) * mask.width + mx] * strength;
      // Pixels outside the canvas and those with no coverage are skipped. The blend factor is
      // capped at 1, so a large strength cannot overshoot the colour.
      if (cx < 0 || cx >= width_ || c <= 0.0f)
        continue;
      const float t = std::min(c, 1.0f);
      colour_[index(cx, cy)] = mix(colour_[index(cx, cy)], colour(cx, cy), t);
      float& o = opacity_[index(cx, cy)];
      // Opacity moves toward 1 by the same factor: 0.5 laid at t 0.5 becomes 0.75.
      o = o + (1.0f - o) * t;
    }
  }
}

void Canvas::lay(const Mask& mask, int x, int y, Rgb colour, float strength) {
  lay(
      mask, x, y, [colour](int, int) { return colour; }, strength);
}

// Unlike lay, glow leaves opacity untouched and adds to each channel with a per-channel cap of 1.
void Canvas::glow(const Mask& mask, int x, int y, Rgb colour, float strength) {
  for (int my = 0; my < mask.height; ++my) {
    const int cy = y + my;
    if (cy < 0 || cy >= height_)
      continue;
    for (int mx = 0; mx < mask.width; ++mx) {
      const int cx = x + mx;
      if (cx < 0 || cx >= width_)
        continue;
      const float c = mask.cover[static_cast<std::size_t>(my) * mask.width + mx] * strength;
      Rgb& p = colour_[index(cx, cy)];
      p = {std::min(1.0f, p.r + colour.r * c), std::min(1.0f, p.g + colour.g * c),
           std::min(1.0f, p.b + colour.b * c)};
    }
  }
}

std::vector<std::uint32_t> Canvas::argb() const {
  std::vector<std::uint32_t> out(colour_.size());
  auto byte = [](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Opacity is cut at one half rather than scaled. Each channel rounds to the nearest byte, so
    // 0.5 becomes 128.
    const std::uint32_t a = opacity_[i] >= 0.5f ? 0xFFu : 0u;
    out[i] = a << 24 | byte(colour_[i].r) << 16 | byte(colour_[i].g) << 8 | byte(colour_[i].b);
  }
  return out;
}

float hash_noise(int x, int y, std::uint32_t seed) {
  std::uint32_t h =
      seed ^ (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(y) * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // Only the low 24 bits are kept and divided by 2^24, so the result lies in [0, 1).
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}
