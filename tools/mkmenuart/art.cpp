/*
 * A small software painter for floating-point RGB pictures. Art stores pixels row by row with a
 * parallel alpha plane. Art::blend mixes a colour in by an amount and ignores pixels outside the
 * picture. fill_shape and fill_below turn a signed distance or a top edge into per-pixel coverage
 * and lay colour down through blend. rgba quantises the finished picture to bytes.
 */
#include "tools/mkmenuart/art.h"

#include <algorithm>
#include <cmath>

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Stops are evenly spaced. With three stops, t = 0.75 scales to 1.5 and mixes stops 1 and 2 half
// and half. t = 1 scales to 2, keeps i at 1 and gives stop 2 in full.
Rgb ramp(const std::vector<Rgb>& stops, float t) {
  if (stops.size() == 1) {
    return stops.front();
  }
  t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(stops.size() - 1);
  const auto i = std::min(static_cast<std::size_t>(t), stops.size() - 2);
  return mix(stops[i], stops[i + 1], t - static_cast<float>(i));
}

// Pixels start black and fully opaque.
Art::Art(int w, int h)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h),
      alpha(static_cast<std::size_t>(w) * h, 1.0f) {}

// Pixels off the picture and amounts of zero or less are ignored; amounts above 1 act as 1.
void Art::blend(int x, int y, Rgb colour, float amount) {
  if (x < 0 || y < 0 || x >= width || y >= height || amount <= 0.0f) {
    return;
  }
  at(x, y) = mix(at(x, y), colour, std::min(amount, 1.0f));
}

void Art::paint(const std::function<Rgb(float x, float y)>& colour) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      at(x, y) = colour(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }
  }
}

// The source is read without bounds checks, so it must cover (sx, sy) plus this picture's size.
void Art::copy_from(const Art& source, int sx, int sy) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      at(x, y) = source.at(sx + x, sy + y);
    }
  }
}

// Colour channels are clamped and rounded. Alpha becomes 255 at 0.5 or more and 0 below.
std::vector<std::uint8_t> Art::rgba() const {
  std::vector<std::uint8_t> out(pixels.size() * 4);
  const auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out[4 * i] = byte(pixels[i].r);
    out[4 * i + 1] = byte(pixels[i].g);
    out[4 * i + 2] = byte(pixels[i].b);
    out[4 * i + 3] = alpha[i] >= 0.5f ? 255 : 0;
  }
  return out;
}

// The box is clipped to the picture and includes both x1 and y1.
void fill_shape(Art& art, int x0, int y0, int x1, int y1,
                const std::function<float(float x, float y)>& distance,
                const std::function<Rgb(float x, float y)>& colour, float opacity) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, art.width - 1);
  y1 = std::min(y1, art.height - 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float cx = static_cast<float>(x) + 0.5f;
      const float cy = static_cast<float>(y) + 0.5f;
      // A pixel is covered by how far its centre lies inside the edge.
      const float cover = std::clamp(0.5f - distance(cx, cy), 0.0f, 1.0f);
      if (cover > 0.0f) {
        art.blend(x, y, colour(cx, cy), cover * opacity);
      }
    }
  }
}

float distance_circle(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

// Shrinks the box by the radius and measures from that inner box, then subtracts the radius. For
// box 0..10 with radius 2, the centre is -3 from the inner box, giving -5.
float distance_rounded_rect(float x, float y, float left, float top, float right, float bottom,
                            float radius) {
  const float half_w = (right - left) / 2 - radius;
  const float half_h = (bottom - top) / 2 - radius;
  const float dx = std::abs(x - (left + right) / 2) - half_w;
  const float dy = std::abs(y - (top + bottom) / 2) - half_h;
  const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
  return outside + std::min(std::max(dx, dy), 0.0f) - radius;
}

float distance_segment(float x, float y, float ax, float ay, float bx, float by, float half_width) {
  const float vx = bx - ax;
  const float vy = by - ay;
  const float length2 = vx * vx + vy * vy;
  // The point is projected onto the segment and clamped to its ends. A zero-length segment
  // measures from the point a.
  const float t = length2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / length2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy)) - half_width;
}

void fill_below(Art& art, int x0, int x1, const std::function<float(float x)>& top,
                const std::function<Rgb(float x, float y)>& colour) {
  for (int x = std::max(x0, 0); x <= std::min(x1, art.width - 1); ++x) {
    const float cx = static_cast<float>(x) + 0.5f;
    const float edge = top(cx);
    // Starts one row above the edge. With edge 10.3, row 9 gets no cover, row 10 gets 0.7 and
    // every row below is full.
    for (int y = std::max(0, static_cast<int>(std::floor(edge)) - 1); y < art.height; ++y) {
      const float cover = std::clamp(static_cast<float>(y) + 1.0f - edge, 0.0f, 1.0f);
      art.blend(x, y, colour(cx, static_cast<float>(y) + 0.5f), cover);
    }
  }
}
