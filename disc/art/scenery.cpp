/*
 * Paints the fen scenery onto a Canvas by building coverage masks from predicates with shape_mask,
 * softening some with blurred, and laying or glowing them in colour. paint_landscape fixes the
 * layer order: sky gradient, stars, sun or moon, far ridge, valley mist, near ridge, then every
 * row from HORIZON down is overwritten with a mirrored, darkened image of sky and ridges, and last
 * the light's broken path on the water. Reeds, fireflies and the emblem only draw over what is
 * already there, so callers paint them after the landscape. Placement and variation come from
 * hash_noise under a per-call seed.
 */
#include "disc/art/scenery.h"

#include <algorithm>
#include <cmath>

namespace {

// Ridge lines as sums of slow waves: the height of the hills' top edge at x.
float far_ridge(float x) {
  // Sines of amplitude 14, 8 and 3 keep this line between rows 271 and 321, so the far ridge
  // starts below far_top (270) and above HORIZON.
  return 296.0f + 14.0f * std::sin(x * 0.0105f + 0.6f) + 8.0f * std::sin(x * 0.027f + 2.1f) +
         3.0f * std::sin(x * 0.071f + 0.3f);
}

float near_ridge(float x) {
  // Two Gaussian swells lift the line by up to about 22 pixels near x 110 and 18 near x 560;
  // elsewhere it sits near 330, where the small sines can push it a few pixels below HORIZON,
  // outside the ridge mask.
  const float swell = 22.0f * std::exp(-std::pow((x - 110.0f) / 120.0f, 2.0f)) +
                      18.0f * std::exp(-std::pow((x - 560.0f) / 100.0f, 2.0f));
  return 330.0f - swell + 3.0f * std::sin(x * 0.05f + 1.0f) + 1.5f * std::sin(x * 0.13f);
}

// A silhouette below a ridge line, from `top` to the horizon.
Mask ridge_mask(int width, int top, float (*ridge)(float)) {
  // The mask spans rows top to HORIZON in local y, so y + top is the canvas row; a pixel is
  // covered when it lies below the ridge line, at a larger y.
  return shape_mask(
      width, HORIZON - top, [ridge, top](float x, float y) { return y + top > ridge(x); }, 3);
}

Mask disc_mask(float radius, int margin) {
  // The margin keeps the disc's edge clear of the mask border; radius 26 with margin 1 gives a
  // 54-pixel square centred at 27.
  const int size = static_cast<int>(std::ceil(2 * radius)) + 2 * margin;
  const float c = static_cast<float>(size) / 2.0f;
  return shape_mask(size, size, [c, radius](float x, float y) {
    return (x - c) * (x - c) + (y - c) * (y - c) <= radius * radius;
  });
}

void paint_stars(Canvas& canvas, float amount, std::uint32_t seed) {
  if (amount <= 0)
    return;
  // Star count scales with the scene's amount: 0.25 gives 65 stars, 1.0 gives 260.
  const int count = static_cast<int>(260 * amount);
  Mask dot{1, 1, {1.0f}};
  Mask cross = shape_mask(5, 5, [](float x, float y) {
    const float dx = std::fabs(x - 2.5f), dy = std::fabs(y - 2.5f);
    return (dx < 0.5f && dy < 2.5f) || (dy < 0.5f && dx < 2.5f);
  });
  for (int i = 0; i < count; ++i) {
    const int x = static_cast<int>(hash_noise(i, 1, seed) * static_cast<float>(canvas.width()));
    // Denser high up, thinning toward the horizon's glow.
    const float h = hash_noise(i, 2, seed);
    // Squaring the noise pulls stars toward the top: h of 0.5 lands at row 67 of the HORIZON - 60
    // = 270 rows.
    const int y = static_cast<int>(h * h * (HORIZON - 60));
    const float bright = 0.25f + 0.75f * hash_noise(i, 3, seed);
    const Rgb tint = mix(rgb8(255, 244, 220), rgb8(200, 214, 255), hash_noise(i, 4, seed));
    // Only the brightest stars get the extra faint cross, offset by 2 to centre its 5-pixel mask
    // on the star.
    if (bright > 0.93f) {
      canvas.glow(cross, x - 2, y - 2, tint, 0.55f * amount);
    }
    canvas.glow(dot, x, y, tint, bright * amount);
  }
}

void paint_light(Canvas& canvas, const Light& light) {
  Mask body = disc_mask(light.radius, 1);
  const int left = static_cast<int>(light.x - static_cast<float>(body.width) / 2.0f);
  const int top = static_cast<int>(light.y - static_cast<float>(body.height) / 2.0f);
  // The halo is the disc blurred by 0.6 of the radius; grow is how far the blur widened each side,
  // so subtracting it keeps halo and body concentric.
  Mask halo = blurred(body, static_cast<int>(light.radius * 0.6f));
  const int grow = (halo.width - body.width) / 2;
  canvas.glow(halo, left - grow, top - grow, light.halo, 0.9f);
  if (light.kind == Light::Kind::sun) {
    canvas.lay(body, left, top, light.colour);
    return;
  }
  // The moon: a crescent, the dark part a little lighter than the sky.
  const float r = light.radius;
  const float c = static_cast<float>(body.width) / 2.0f;
  // The crescent is the disc minus a second disc of radius 0.86r shifted 0.42r left and 0.18r
  // down, so the lit rim faces up and right.
  Mask lit = shape_mask(body.width, body.height, [c, r](float x, float y) {
    const float dx = x - c, dy = y - c;
    const float sx = dx + 0.42f * r, sy = dy - 0.18f * r;
    return dx * dx + dy * dy <= r * r && sx * sx + sy * sy > 0.86f * 0.86f * r * r;
  });
  // The whole disc is first laid in a dimmed halo tint at 0.6 opacity, so the unlit part stands
  // out slightly from the sky.
  canvas.lay(body, left, top, scale(light.halo, 0.35f), 0.6f);
  canvas.lay(lit, left, top, light.colour);
}

} // namespace

void paint_landscape(Canvas& canvas, const SceneColours& colours, const Light& light, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width());
  auto sky = [&](float y) { return ramp(colours.sky, y / static_cast<float>(HORIZON), Easing::smooth); };
  canvas.paint([&](int x, int y) {
    // A faint warmth toward the light, so the sky is not one flat band.
    const float dx = (static_cast<float>(x) - light.x) / w;
    // dx is the distance from the light as a fraction of canvas width; the tint peaks at 0.08 in
    // the light's column and on a 640-wide canvas, 160 pixels away, falls to exp(-0.375) × 0.08,
    // about 0.055.
    const float near = std::exp(-dx * dx * 6.0f) * 0.08f;
    return mix(sky(static_cast<float>(y)), light.halo, near);
  });
  // Stars go down before the light and the ridges, so both cover them.
  paint_stars(canvas, colours.stars, seed);
  paint_light(canvas, light);

  const int far_top = 270;
  canvas.lay(ridge_mask(canvas.width(), far_top, far_ridge), 0, far_top, [&](int x, int y) {
    // The callback gets canvas coordinates, so depth counts pixels below the crest over 40: full
    // colour at the crest, 70% of it from 40 pixels down.
    const float depth = (static_cast<float>(y) - far_ridge(static_cast<float>(x))) / 40.0f;
    return mix(colours.far_hills, scale(colours.far_hills, 0.7f), std::clamp(depth, 0.0f, 1.0f));
  });
  // Mist lying in the valley between the ridges.
  Mask mist = shape_mask(
      canvas.width(), 40,
      [](float x, float y) {
        return y > 14.0f + 6.0f * std::sin(x * 0.02f) && y < 34.0f + 4.0f * std::sin(x * 0.031f + 1.0f);
      },
      2);
  // The -12 offsets match the border a blur of 4 adds, putting the band around rows 306 to 326;
  // the near ridge laid next hides the part behind it.
  canvas.lay(blurred(mist, 4), -12, 292 - 12, colours.mist, 0.35f);
  const int near_top = 290;
  canvas.lay(ridge_mask(canvas.width(), near_top, near_ridge), 0, near_top, colours.near_hills);

  // The water mirrors the sky and the ridges, darker with depth, broken by
  // ripples.
  for (int y = HORIZON; y < canvas.height(); ++y) {
    const float depth = static_cast<float>(y - HORIZON) / static_cast<float>(canvas.height() - HORIZON);
    const float wobble = 1.6f * std::sin(static_cast<float>(y) * 0.9f) * (0.3f + depth);
    for (int x = 0; x < canvas.width(); ++x) {
      const float mx = static_cast<float>(x) + wobble;
      // Each water row samples sky and ridges at a height mirrored about HORIZON and stretched by
      // 1.15, so row 340 looks up at 318.5; wobble shifts the sample sideways, more with depth.
      const float my = static_cast<float>(HORIZON) - static_cast<float>(y - HORIZON) * 1.15f;
      Rgb c = sky(my);
      if (my > near_ridge(mx))
        c = colours.near_hills;
      else if (my > far_ridge(mx))
        c = colours.far_hills;
      // The mirrored colour is dimmed to 82% and blended toward deep_water, from 25% at the
      // horizon to 80% at the bottom.
      c = mix(scale(c, 0.82f), colours.deep_water, 0.25f + 0.55f * depth);
      // Ripples: short light streaks, staggered from row to row.
      const int shift = static_cast<int>(hash_noise(0, y, seed + 5) * 40.0f);
      // Integer division by 31 holds one noise value over 31-pixel runs and the per-row shift
      // staggers them, so values above 0.9 make short streaks lit by the sky 12 rows higher.
      const float ripple = hash_noise((x + shift) / 31, y, seed + 7);
      if (ripple > 0.9f)
        c = mix(c, sky(my - 12.0f), 0.25f);
      // Every pixel from HORIZON down is overwritten, so the sky gradient, stars or light glow
      // painted there earlier are replaced.
      canvas.at(x, y) = c;
    }
  }
  // The light's path on the water: broken streaks below it, widening.
  for (int y = HORIZON + 2; y < canvas.height(); y += 2) {
    const float depth = static_cast<float>(y - HORIZON) / static_cast<float>(canvas.height() - HORIZON);
    // Every second row gets a band whose half width grows from 0.6 to 2.2 radii with depth; radius
    // 26 at depth 0.5 gives 36.4 pixels.
    const float half = light.radius * (0.6f + 1.6f * depth);
    const int x0 = static_cast<int>(light.x - half), x1 = static_cast<int>(light.x + half);
    for (int x = std::max(0, x0); x <= std::min(canvas.width() - 1, x1); ++x) {
      const float across = std::fabs(static_cast<float>(x) - light.x) / half;
      const float n = hash_noise(x / 5, y, seed + 11);
      // Noise held over 5-pixel runs must beat a threshold rising from 0.35 at the centre to 0.95
      // at the edge, thinning streaks sideways; t fades them with distance and depth.
      if (n > 0.35f + 0.6f * across) {
        const float t = (1.0f - across) * (1.0f - 0.6f * depth) * 0.8f;
        canvas.at(x, y) = mix(canvas.at(x, y), light.colour, t);
      }
    }
  }
}

void paint_reeds(Canvas& canvas, float x0, float x1, int count, Rgb colour, std::uint32_t seed) {
  const float bottom = static_cast<float>(canvas.height());
  for (int i = 0; i < count; ++i) {
    // Five noise channels of the same index pick this reed's base, its height (60 plus up to 90),
    // lean, thickness and whether it bears a bulrush head.
    const float base = x0 + (x1 - x0) * hash_noise(i, 1, seed);
    const float height = 60.0f + 90.0f * hash_noise(i, 2, seed);
    const float lean = (hash_noise(i, 3, seed) - 0.5f) * 0.5f;
    const float thick = 1.2f + 1.3f * hash_noise(i, 4, seed);
    const bool rush = hash_noise(i, 5, seed) > 0.55f;
    const float top = bottom - height;
    // The stalk bends: its x drifts with the square of the height climbed.
    auto stalk_x = [=](float y) {
      const float up = (bottom - y) / height;
      // A lean of 0.2 on a 100-pixel stalk puts the tip 20 pixels right of the base.
      return base + lean * height * up * up;
    };
    // The box spans base and tip plus 8 pixels each side and 14 above the tip, room enough for the
    // head, whose half width is thick + 2.2 and which stays below the tip.
    const int left = static_cast<int>(std::min(base, stalk_x(top)) - 8);
    const int right = static_cast<int>(std::max(base, stalk_x(top)) + 8);
    const int up = static_cast<int>(top) - 14;
    Mask reed = shape_mask(
        right - left, static_cast<int>(bottom) - up,
        [=](float x, float y) {
          const float ay = y + static_cast<float>(up);
          const float ax = x + static_cast<float>(left);
          if (ay < top)
            return false;
          const float climbed = (bottom - ay) / height;
          // The stalk tapers from half width thick at the bottom edge to a quarter of that at the
          // tip.
          const float half = thick * (1.0f - 0.75f * climbed);
          if (std::fabs(ax - stalk_x(ay)) <= half)
            return true;
          if (!rush)
            return false;
          // A bulrush head a fifth of the way down from the tip.
          const float head_y = top + height * 0.2f;
          const float dx = (ax - stalk_x(head_y)) / (thick + 2.2f);
          const float dy = (ay - head_y) / 11.0f;
          return dx * dx + dy * dy <= 1.0f;
        },
        3);
    canvas.lay(reed, left, up, colour);
  }
}

void paint_fireflies(Canvas& canvas, int x0, int y0, int x1, int y1, int count, std::uint32_t seed) {
  const Mask core{1, 1, {1.0f}};
  const Mask halo = blurred(core, 2); // 13 x 13, the point in its middle
  for (int i = 0; i < count; ++i) {
    const int x = x0 + static_cast<int>(static_cast<float>(x1 - x0) * hash_noise(i, 1, seed));
    const int y = y0 + static_cast<int>(static_cast<float>(y1 - y0) * hash_noise(i, 2, seed));
    // The halo is offset by 6 to centre its mask on the point and glowed at strength 8, then the
    // single core pixel goes on top.
    canvas.glow(halo, x - 6, y - 6, rgb8(200, 255, 120), 8.0f);
    canvas.glow(core, x, y, rgb8(255, 255, 200), 1.0f);
  }
}

void paint_emblem(Canvas& canvas, float cx, float cy, float radius) {
  // All layers share one square of side ceil(2r) + 4 centred on (cx, cy); radius 32 at (46, 50)
  // gives a 68-pixel square at left 12, top 16, centre 34.
  const int size = static_cast<int>(std::ceil(2 * radius)) + 4;
  const int left = static_cast<int>(cx) - size / 2, top = static_cast<int>(cy) - size / 2;
  const float c = static_cast<float>(size) / 2.0f;
  const float r = radius;
  auto within = [c](float x, float y, float rr) { return (x - c) * (x - c) + (y - c) * (y - c) <= rr * rr; };

  Mask outer = shape_mask(size, size, [&](float x, float y) { return within(x, y, r); });
  Mask shadow = blurred(outer, 3);
  // The -9 matches the border a blur of 3 adds; the shadow then sits 3 right and 4 down.
  canvas.lay(shadow, left - 9 + 3, top - 9 + 4, rgb8(0, 0, 0), 0.7f);
  canvas.lay(outer, left, top, [&](int x, int y) {
    // Gold lit from the top left.
    const float t = (static_cast<float>(x - left) + static_cast<float>(y - top)) / (2.0f * c);
    return ramp({{0.0f, rgb8(255, 232, 160)}, {0.5f, rgb8(214, 162, 78)}, {1.0f, rgb8(128, 84, 40)}}, t,
                Easing::smooth);
  });
  Mask inner = shape_mask(size, size, [&](float x, float y) { return within(x, y, r * 0.82f); });
  canvas.lay(inner, left, top, [&](int, int y) {
    // t is 0 at the inner disc's top (c - 0.82r) and 1 at its bottom, 1.64r lower; the close stops
    // at 0.6, 0.66 and 0.7 draw a thin bright horizon about two thirds down.
    const float t = (static_cast<float>(y - top) - (c - 0.82f * r)) / (1.64f * r);
    return ramp({{0.0f, rgb8(14, 16, 46)},
                 {0.6f, rgb8(52, 40, 96)},
                 {0.66f, rgb8(196, 120, 96)},
                 {0.7f, rgb8(30, 34, 70)},
                 {1.0f, rgb8(12, 14, 34)}},
                t, Easing::smooth);
  });
  Mask moon = shape_mask(size, size, [&](float x, float y) {
    // A crescent of radius 0.2r above and right of centre, cut as the sky's moon is.
    const float mx = c + 0.26f * r, my = c - 0.3f * r, mr = 0.2f * r;
    const float dx = x - mx, dy = y - my;
    const float sx = dx + 0.4f * mr, sy = dy - 0.15f * mr;
    return dx * dx + dy * dy <= mr * mr && sx * sx + sy * sy > 0.8f * 0.8f * mr * mr;
  });
  canvas.lay(moon, left, top, rgb8(255, 240, 200));
  // Three bulrushes standing in the water, cut off by the ring.
  Mask rushes = shape_mask(size, size, [&](float x, float y) {
    if (!within(x, y, r * 0.82f))
      return false;
    // Each stem is an x offset and a top y in units of r from the centre; it runs down from its
    // top, its head an ellipse centred 0.16r below, all clipped to the inner disc.
    const float stems[3][2] = {{-0.38f, 0.05f}, {-0.16f, -0.22f}, {0.12f, 0.02f}}; // x, top
    for (const auto& s : stems) {
      const float sx = c + s[0] * r, st = c + s[1] * r;
      if (y >= st && std::fabs(x - sx) <= 0.025f * r + 0.5f)
        return true;
      const float dx = (x - sx) / (0.06f * r + 0.6f), dy = (y - (st + 0.16f * r)) / (0.12f * r);
      if (dx * dx + dy * dy <= 1.0f)
        return true;
    }
    return false;
  });
  canvas.lay(rushes, left, top, rgb8(18, 12, 24));
  // The rim straddles the inner disc's edge, from 0.8r to 0.84r, covering the join between sky and
  // gold.
  Mask rim = shape_mask(size, size,
                        [&](float x, float y) { return within(x, y, r * 0.84f) && !within(x, y, r * 0.8f); });
  canvas.lay(rim, left, top, rgb8(96, 60, 28), 0.8f);
}
