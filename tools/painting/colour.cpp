#include "tools/painting/colour.h"

#include <algorithm>

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, float f) {
  return {c.r * f, c.g * f, c.b * f};
}

Rgb ramp(const std::vector<Stop>& stops, float at, Easing easing) {
  if (stops.empty())
    return {};
  if (stops.size() == 1 || at <= stops.front().at)
    return stops.front().colour;
  // The segment that starts at or before `at`; past the last stop, the
  // last segment's end.
  std::size_t i = 0;
  while (i + 2 < stops.size() && at >= stops[i + 1].at)
    ++i;
  const float span = stops[i + 1].at - stops[i].at;
  float t = span > 0 ? (std::min(at, stops[i + 1].at) - stops[i].at) / span : 1.0f;
  if (easing == Easing::smooth)
    t = t * t * (3 - 2 * t);
  return mix(stops[i].colour, stops[i + 1].colour, t);
}
