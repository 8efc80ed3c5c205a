// The pieces of the fen at dusk that the installer's backgrounds are made
// of: a sky, a low sun or a moon, two ridges of hills, still water that
// mirrors them, reeds, stars and the publisher's emblem.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/painting/canvas.h"

// Where the water begins; the hills stand on this line.
constexpr int HORIZON = 330;

struct Light {
  enum class Kind { sun, moon } kind;
  float x, y, radius;
  Rgb colour;
  Rgb halo;
};

struct SceneColours {
  std::vector<Stop> sky; // from the top (0) to the horizon (1)
  Rgb far_hills;
  Rgb near_hills;
  Rgb deep_water;
  Rgb reeds;
  Rgb mist;
  float stars; // 0 none .. 1 a clear night
};

// Sky, stars, the light, both ridges, mist and the mirroring water.
void paint_landscape(Canvas& canvas, const SceneColours& colours, const Light& light, std::uint32_t seed);
// Reeds and bulrushes rising from the bottom edge between x0 and x1.
void paint_reeds(Canvas& canvas, float x0, float x1, int count, Rgb colour, std::uint32_t seed);
// Small glowing points (fireflies) scattered in a rectangle.
void paint_fireflies(Canvas& canvas, int x0, int y0, int x1, int y1, int count, std::uint32_t seed);
// The publisher's emblem: a gold ring around a night sky with a crescent
// moon over water and three bulrushes.
void paint_emblem(Canvas& canvas, float cx, float cy, float radius);
