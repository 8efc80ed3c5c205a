// Colours of the disc's painted pictures: red, green and blue in 0..1 as
// floats, so that many layers can be mixed before a picture is rounded to
// bytes once at the end.
#pragma once

#include <cstdint>
#include <vector>

struct Rgb {
  float r = 0, g = 0, b = 0;
};

constexpr Rgb rgb8(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

// 0xRRGGBB as a colour.
constexpr Rgb hex(std::uint32_t value) {
  return rgb8(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
              static_cast<int>(value & 0xFF));
}

Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb c, float f);

// A colour along stops at rising positions, held at the end stops outside
// them. Between two stops the colour moves in a straight line or eases in
// and out (smoothstep), so that the joins of many stops do not show as
// edges.
struct Stop {
  float at;
  Rgb colour;
};
enum class Easing { linear, smooth };
Rgb ramp(const std::vector<Stop>& stops, float at, Easing easing);
