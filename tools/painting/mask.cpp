/*
 * Builds coverage masks in three ways: by sampling an inside test, from a signed distance, and as
 * everything below a curve. It also blurs masks with repeated box passes. The distance functions
 * at the end give the signed distances that distance_mask turns into coverage. Each mask is width
 * x height floats, row-major, zeroed by empty_mask before it is filled.
 */
#include "tools/painting/mask.h"

#include <algorithm>
#include <cmath>

namespace {

// A negative size gives no cells.
Mask empty_mask(int width, int height) {
  return {width, height,
          std::vector<float>(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0))};
}

// One box-blur pass along rows or columns, in place.
void box_pass(std::vector<float>& v, int width, int height, int radius, bool rows) {
  // Along rows there are `height` lines, each `width` long; along columns the two swap, and `cell`
  // maps a line and position to the row-major vector.
  const int lines = rows ? height : width;
  const int length = rows ? width : height;
  std::vector<float> line(static_cast<std::size_t>(length));
  const float inv = 1.0f / static_cast<float>(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    auto cell = [&](int i) -> float& {
      return rows ? v[static_cast<std::size_t>(l) * width + i] : v[static_cast<std::size_t>(i) * width + l];
    };
    // The window sum for position 0; cells past either end count as zero, so edges fade toward
    // zero.
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
      sum += i >= 0 && i < length ? cell(i) : 0.0f;
    for (int i = 0; i < length; ++i) {
      // Results go to `line` first, since the sums still read cells that writing in place would
      // already have changed.
      line[static_cast<std::size_t>(i)] = sum * inv;
      const int out = i - radius;
      const int in = i + radius + 1;
      // The window slides by adding the cell entering at i + radius + 1 and dropping the one
      // leaving at i - radius, so the cost per pixel does not depend on the radius.
      sum += (in < length ? cell(in) : 0.0f) - (out >= 0 ? cell(out) : 0.0f);
    }
    for (int i = 0; i < length; ++i)
      cell(i) = line[static_cast<std::size_t>(i)];
  }
}

} // namespace

Mask shape_mask(int width, int height, const std::function<bool(float x, float y)>& inside, int n) {
  Mask mask = empty_mask(width, height);
  // With n = 4, the 16 samples sit at offsets 0.125, 0.375, 0.625 and 0.875, and each adds 1/16.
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

Mask distance_mask(int left, int top, int width, int height,
                   const std::function<float(float x, float y)>& distance) {
  Mask mask = empty_mask(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float cx = static_cast<float>(left + x) + 0.5f;
      const float cy = static_cast<float>(top + y) + 0.5f;
      // A centre on the edge gives 0.5, half a pixel inside gives 1 and half a pixel outside gives
      // 0: a one-pixel ramp.
      mask.cover[static_cast<std::size_t>(y) * width + x] = std::clamp(0.5f - distance(cx, cy), 0.0f, 1.0f);
    }
  }
  return mask;
}

Mask below_mask(int left, int width, int height, const std::function<float(float x)>& edge) {
  Mask mask = empty_mask(width, height);
  for (int x = 0; x < width; ++x) {
    // With the curve at 3.25, row 3 is covered 0.75, row 4 fully and row 2 not at all.
    const float top = edge(static_cast<float>(left + x) + 0.5f);
    for (int y = 0; y < height; ++y)
      mask.cover[static_cast<std::size_t>(y) * width + x] =
          std::clamp(static_cast<float>(y) + 1.0f - top, 0.0f, 1.0f);
  }
  return mask;
}

Mask blurred(const Mask& mask, int radius) {
  // Three passes of radius r spread ink by 3r, so the grown border holds all of it; pixel (x, y)
  // of the input lands at (x + 3r, y + 3r).
  const int grow = 3 * radius;
  Mask out = empty_mask(mask.width + 2 * grow, mask.height + 2 * grow);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      out.cover[static_cast<std::size_t>(y + grow) * out.width + x + grow] = mask.at(x, y);
  for (int pass = 0; pass < 3; ++pass) {
    box_pass(out.cover, out.width, out.height, radius, true);
    box_pass(out.cover, out.width, out.height, radius, false);
  }
  return out;
}

float distance_circle(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

float distance_rounded_rect(float x, float y, float left, float top, float right, float bottom,
                            float radius) {
  const float half_w = (right - left) / 2 - radius;
  const float half_h = (bottom - top) / 2 - radius;
  const float dx = std::abs(x - (left + right) / 2) - half_w;
  const float dy = std::abs(y - (top + bottom) / 2) - half_h;
  const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
  // Distance to the rectangle shrunk by the radius, minus the radius: the corners come out round.
  // Outside, the positive parts of dx and dy give the Euclidean distance; inside, the larger
  // negative one.
  return outside + std::min(std::max(dx, dy), 0.0f) - radius;
}

float distance_segment(float x, float y, float ax, float ay, float bx, float by, float half_width) {
  const float vx = bx - ax;
  const float vy = by - ay;
  const float length2 = vx * vx + vy * vy;
  // The point's projection, held within the segment, gives a capsule with round ends; a
  // zero-length segment measures from a point.
  const float t = length2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / length2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy)) - half_width;
}
