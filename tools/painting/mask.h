// Coverage masks: how much of each pixel a shape or a letter covers, 0..1,
// made once and then laid on a canvas in any colour, blurred into a glow or
// a shadow, or laid again somewhere else.
#pragma once

#include <functional>
#include <vector>

struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> cover;
  float at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.0f
                                                       : cover[static_cast<std::size_t>(y) * width + x];
  }
};

// A shape given by an inside test in the mask's pixel coordinates, sampled
// n x n times per pixel.
Mask shape_mask(int width, int height, const std::function<bool(float x, float y)>& inside, int n = 4);
// A shape given by a signed distance (negative inside), for the mask of
// width x height whose top-left pixel is (left, top) in the distance's
// coordinates: a pixel is covered by how far its centre lies inside the
// edge, which gives smooth edges for one evaluation per pixel.
Mask distance_mask(int left, int top, int width, int height,
                   const std::function<float(float x, float y)>& distance);
// Everything below the curve y = edge(x) (a silhouette of hills or banks),
// for the mask of width x height whose top-left pixel is (left, 0); the
// curve is taken at the pixels' centres and its crossing of a pixel covers
// that pixel in part.
Mask below_mask(int left, int width, int height, const std::function<float(float x)>& edge);
// A box blur run three times, close to a Gaussian; the mask grows by the
// blur's reach (3 x radius) on every side.
Mask blurred(const Mask& mask, int radius);

// Signed distances of the shapes the pictures are built of.
float distance_circle(float x, float y, float cx, float cy, float radius);
float distance_rounded_rect(float x, float y, float left, float top, float right, float bottom, float radius);
float distance_segment(float x, float y, float ax, float ay, float bx, float by, float half_width);
