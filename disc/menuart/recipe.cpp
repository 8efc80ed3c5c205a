/*
 * Paints the menu art onto canvases in layers, each drawn over what came before, so the order of
 * the steps decides what covers what. Shapes are filled through signed-distance masks clipped to
 * the canvas, and colour functions are given pixel centres. A button starts as a copy of the
 * background patch it will cover, so the background must be painted first. The icon stands alone
 * and gets its transparency last. Stars and reeds come from a fixed-seed generator, so every run
 * paints the same pictures.
 */
#include "disc/menuart/recipe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tools/painting/lettering.h"

namespace {

constexpr float HORIZON = 258.0f;   // where the sky meets the far hills' foot
constexpr float WATERLINE = 262.0f; // the top of the fen's open water
constexpr float SUN_X = 470.0f;
constexpr float SUN_Y = 252.0f;
constexpr float SUN_RADIUS = 34.0f;

// The sky's colours from the zenith (0) to the horizon (1), evenly spread:
// the stops stand at whole steps of 1 / SKY_STEPS.
constexpr float SKY_STEPS = 5.0f;
// Sky_colour scales t from 0..1 up to 0..5 to land on these stops: t = 0.5 gives 2.5, between the
// stops at 2 and 3.
const std::vector<Stop> SKY = {{0.0f, hex(0x141033)}, {1.0f, hex(0x2e1f5e)}, {2.0f, hex(0x6b3370)},
                               {3.0f, hex(0xc4566a)}, {4.0f, hex(0xf08a5d)}, {5.0f, hex(0xfbc47a)}};

Rgb sky_colour(float t) {
  return ramp(SKY, t * SKY_STEPS, Easing::linear);
}

// A colour function of a pixel's centre.
using Paint = std::function<Rgb(float x, float y)>;

// The same colours for the canvas, which names pixels by their corner.
std::function<Rgb(int, int)> at_centres(const Paint& colour) {
  // Pixel (3, 4) is coloured as the point (3.5, 4.5).
  return
      [colour](int x, int y) { return colour(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f); };
}

// The shape of a signed distance within the box (x0, y0)..(x1, y1), in a
// colour of the pixels' centres.
void fill_shape(Canvas& art, int x0, int y0, int x1, int y1,
                const std::function<float(float, float)>& distance, const Paint& colour,
                float opacity = 1.0f) {
  // The box is clipped to the canvas, so a star at x = 1 with a box from -1 gets x0 = 0; a box
  // wholly outside lays nothing.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, art.width() - 1);
  y1 = std::min(y1, art.height() - 1);
  if (x1 < x0 || y1 < y0)
    return;
  art.lay(distance_mask(x0, y0, x1 - x0 + 1, y1 - y0 + 1, distance), x0, y0, at_centres(colour), opacity);
}

// Everything below the curve y = top(x) in the columns x0..x1.
void fill_below(Canvas& art, int x0, int x1, const std::function<float(float)>& top, const Paint& colour) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, art.width() - 1);
  if (x1 < x0)
    return;
  // The mask always starts at row 0 and spans the whole height; below_mask decides which rows lie
  // under the curve.
  art.lay(below_mask(x0, x1 - x0 + 1, art.height(), top), x0, 0, at_centres(colour));
}

Rgb sky_at(float x, float y) {
  // Row 0 takes the zenith stop and row 258 the last one. The vertical distance is stretched by
  // 1.4, so the glow is wider than it is tall. Its weight is 0.6 at the sun's centre and about
  // 0.22 at d = 70.
  Rgb colour = sky_colour(y / HORIZON);
  // The glow of the setting sun.
  const float d = std::hypot(x - SUN_X, (y - SUN_Y) * 1.4f);
  return mix(colour, hex(0xffd9a0), 0.6f * std::exp(-d / 70.0f));
}

// A repeatable sequence for stars and reeds: the same picture every build.
struct Lcg {
  std::uint32_t state;
  float next() {
    // The state wraps modulo 2^32. The top 24 bits over 2^24 give a value in [0, 1).
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
};

void paint_stars(Canvas& art) {
  // There are 90 stars in the top 170 rows, fading with height: the factor is 1 at y = 0 and about
  // 0.105 at y = 170. The radius is at most 1.2, so the ±2 box holds each star.
  Lcg random{7};
  for (int i = 0; i < 90; ++i) {
    const float x = random.next() * BACKGROUND_WIDTH;
    const float y = random.next() * 170.0f;
    const float radius = 0.45f + random.next() * 0.75f;
    const float brightness = (0.35f + 0.65f * random.next()) * (1.0f - y / 190.0f);
    fill_shape(
        art, static_cast<int>(x) - 2, static_cast<int>(y) - 2, static_cast<int>(x) + 2,
        static_cast<int>(y) + 2, [&](float px, float py) { return distance_circle(px, py, x, y, radius); },
        [](float, float) { return hex(0xfff6e6); }, brightness);
  }
}

void paint_land(Canvas& art) {
  // The sun is painted before the hills, so their crests (about 207..245) hide its lower half.
  fill_shape(
      art, static_cast<int>(SUN_X - SUN_RADIUS) - 2, static_cast<int>(SUN_Y - SUN_RADIUS) - 2,
      static_cast<int>(SUN_X + SUN_RADIUS) + 2, static_cast<int>(SUN_Y + SUN_RADIUS) + 2,
      [](float x, float y) { return distance_circle(x, y, SUN_X, SUN_Y, SUN_RADIUS); },
      [](float, float y) {
        // The factor runs from 0 at the sun's top edge to 1 at its bottom edge.
        return mix(hex(0xfff3c4), hex(0xffb45e), (y - (SUN_Y - SUN_RADIUS)) / (2 * SUN_RADIUS));
      });
  // Far hills in the haze, then the near bank.
  fill_below(
      art, 0, BACKGROUND_WIDTH - 1,
      [](float x) {
        // The three sines add up to at most ±19, so the crest lies between rows 207 and 245. The
        // colour is clamped between rows 215 and 265.
        return 226.0f + 10.0f * std::sin(x / 53.0f + 1.0f) + 6.0f * std::sin(x / 23.0f) +
               3.0f * std::sin(x / 11.0f + 2.0f);
      },
      [](float, float y) {
        return mix(hex(0x4a2f63), hex(0x8c4f6f), std::clamp((y - 215.0f) / 50.0f, 0.0f, 1.0f));
      });
  // The near bank's edge lies between rows 236 and 258 and is drawn over the far hills.
  fill_below(
      art, 0, BACKGROUND_WIDTH - 1,
      [](float x) { return 247.0f + 7.0f * std::sin(x / 71.0f + 0.5f) + 4.0f * std::sin(x / 29.0f + 1.3f); },
      [](float, float) { return hex(0x261936); });
}

void paint_water(Canvas& art) {
  // Every row from the waterline down is overwritten outright, whatever lay there.
  for (int y = static_cast<int>(WATERLINE); y < art.height(); ++y) {
    // Depth is 0 at row 262 and about 0.99 at row 399.
    const float depth = (static_cast<float>(y) - WATERLINE) / (BACKGROUND_HEIGHT - WATERLINE);
    for (int x = 0; x < art.width(); ++x) {
      const float cx = static_cast<float>(x) + 0.5f;
      // The sky mirrored, darker further out.
      const float mirrored = HORIZON - (static_cast<float>(y) - WATERLINE) * 1.7f;
      // Row 262 mirrors the sky at row 258, and each further row samples 1.7 rows higher. The
      // darkening grows from 0.35 to 0.9 with depth.
      Rgb colour = mix(sky_at(cx, std::max(mirrored, 0.0f)), hex(0x0d0a1e), 0.35f + 0.55f * depth);
      // Ripples break the sun's reflection into streaks that widen
      // towards the viewer.
      const float half_width = 26.0f + 70.0f * depth;
      // The streak band's half-width grows from 26 at the waterline to about 96 at the bottom.
      const float across = std::abs(cx - SUN_X) / half_width;
      if (across < 1.0f) {
        // Only the positive half of each sine lights, and cubing sharpens it into thin streaks.
        // The weight falls off quadratically across the band and from 0.75 to about 0.2 with
        // depth.
        const float ripple = std::pow(
            std::max(0.0f, std::sin(static_cast<float>(y) * 0.85f + std::sin(cx * 0.045f) * 2.2f)), 3.0f);
        colour = mix(colour, hex(0xffcf86), ripple * (1.0f - across * across) * (0.75f - 0.55f * depth));
      }
      art.at(x, y) = colour;
    }
  }
}

void paint_reeds(Canvas& art) {
  Lcg random{42};
  // Each reed always takes three draws (lean, width, head). Changing that count shifts every later
  // reed. The stroke's base sits 2 pixels below the canvas, so it runs off the edge.
  const auto reed = [&](float base_x, float height) {
    const float lean = (random.next() - 0.5f) * 14.0f;
    const float top_x = base_x + lean;
    const float top_y = BACKGROUND_HEIGHT - height;
    const float half = 0.7f + random.next() * 0.6f;
    fill_shape(
        art, static_cast<int>(std::min(base_x, top_x)) - 3, static_cast<int>(top_y) - 3,
        static_cast<int>(std::max(base_x, top_x)) + 3, BACKGROUND_HEIGHT,
        [&](float x, float y) {
          return distance_segment(x, y, base_x, BACKGROUND_HEIGHT + 2.0f, top_x, top_y, half);
        },
        [](float, float) { return hex(0x0c0916); });
    if (random.next() < 0.55f) {
      // A bulrush head a little below the tip.
      const float t0 = 0.12f, t1 = 0.28f;
      // The head spans 12% to 28% of the way from the tip down to the base.
      const float hx0 = top_x + (base_x - top_x) * t0, hy0 = top_y + height * t0;
      const float hx1 = top_x + (base_x - top_x) * t1, hy1 = top_y + height * t1;
      fill_shape(
          art, static_cast<int>(std::min(hx0, hx1)) - 5, static_cast<int>(hy0) - 5,
          static_cast<int>(std::max(hx0, hx1)) + 5, static_cast<int>(hy1) + 5,
          [&](float x, float y) { return distance_segment(x, y, hx0, hy0, hx1, hy1, 2.6f); },
          [](float, float) { return hex(0x1c1020); });
    }
  };
  for (int i = 0; i < 46; ++i) {
    // Multiplying two draws favours short reeds: the heights run from 30 to 125.
    reed(250.0f + random.next() * 390.0f, 30.0f + random.next() * random.next() * 95.0f);
  }
  for (int i = 0; i < 16; ++i) {
    // These 16 low reeds, 18 to 58 high, stand in the left 240 columns.
    reed(random.next() * 240.0f, 18.0f + random.next() * 40.0f);
  }
}

void paint_panel(Canvas& art) {
  // The body is dark at 0.45 opacity. The outline, |d| - 0.6, is a band about 1.2 pixels wide
  // along the edge.
  constexpr float LEFT = 16, TOP = 16, RIGHT = 215, BOTTOM = 362, RADIUS = 12;
  const auto body = [](float x, float y) {
    return distance_rounded_rect(x, y, LEFT, TOP, RIGHT, BOTTOM, RADIUS);
  };
  fill_shape(
      art, 0, 0, 240, 380, body, [](float, float) { return hex(0x0b0818); }, 0.45f);
  fill_shape(
      art, 0, 0, 240, 380, [&](float x, float y) { return std::abs(body(x, y)) - 0.6f; },
      [](float, float) { return hex(0xf3d9a4); }, 0.35f);
}

bool paint_title(Canvas& art, const MenuFonts& fonts, std::string& error) {
  constexpr TextStyle INK{.box = TextBox::ink};
  Mask title, subtitle, credit;
  // Any font that fails stops the painting, with error set by letter_text.
  if (!letter_text(fonts.title, 66, "DUSKFEN", INK, title, error) ||
      !letter_text(fonts.subtitle, 20, "A journey through the fen", INK, subtitle, error) ||
      !letter_text(fonts.small, 12, "Quillvane Software", INK, credit, error)) {
    return false;
  }
  // Centre 428 keeps the title to the right of the panel, which ends at x = 215.
  constexpr int CENTRE = 428;
  const int tx = CENTRE - title.width / 2;
  constexpr int TY = 62;
  // The layers go shadow 4 pixels down-right at half opacity, then four 1-pixel offsets as an
  // outline, then the gradient fill on top.
  art.lay(title, tx + 4, TY + 4, hex(0x000000), 0.5f);
  for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
    art.lay(title, tx + dx, TY + dy, hex(0x2a1326), 0.85f);
  }
  art.lay(title, tx, TY, [&](int, int y) {
    // V runs from 0 at the title mask's top row to 1 at its bottom row.
    const float v = static_cast<float>(y - TY) / static_cast<float>(title.height);
    return ramp({{0.0f, hex(0xfff6d6)}, {0.5f, hex(0xf7cf7a)}, {1.0f, hex(0xd9843a)}}, v, Easing::linear);
  });
  const int sy = TY + title.height + 16;
  art.lay(subtitle, CENTRE - subtitle.width / 2 + 1, sy + 1, hex(0x1a0d1e), 0.6f);
  art.lay(subtitle, CENTRE - subtitle.width / 2, sy, hex(0xf6e2c8));
  // The credit sits 12 pixels from the right edge and 10 from the bottom.
  art.lay(credit, BACKGROUND_WIDTH - credit.width - 12, BACKGROUND_HEIGHT - credit.height - 10, hex(0xd9c7e8),
          0.8f);
  return true;
}

} // namespace

bool paint_background(Canvas& art, const MenuFonts& fonts, std::string& error) {
  art = Canvas(BACKGROUND_WIDTH, BACKGROUND_HEIGHT);
  art.paint(at_centres(sky_at));
  paint_stars(art);
  paint_land(art);
  paint_water(art);
  paint_reeds(art);
  paint_panel(art);
  // Only the title can fail; the earlier layers always paint.
  return paint_title(art, fonts, error);
}

bool paint_button(Canvas& button, const Canvas& background, const ButtonPlace& place, ButtonLook look,
                  const MenuFonts& fonts, std::string& error) {
  button = Canvas(BUTTON_WIDTH, BUTTON_HEIGHT);
  // Copies the background rectangle at place.x..+175, place.y..+43, so the rounded corners show
  // the art beneath.
  button.paint([&](int x, int y) { return background.at(place.x + x, place.y + y); });
  // The body stops short of the right and bottom edges to leave room for the drop shadow.
  constexpr float LEFT = 1, TOP = 1, RIGHT = BUTTON_WIDTH - 3, BOTTOM = BUTTON_HEIGHT - 4, RADIUS = 9;
  const auto body = [](float x, float y) {
    return distance_rounded_rect(x, y, LEFT, TOP, RIGHT, BOTTOM, RADIUS);
  };
  const auto whole = [&](const std::function<float(float, float)>& distance, Rgb colour, float opacity) {
    fill_shape(
        button, 0, 0, BUTTON_WIDTH - 1, BUTTON_HEIGHT - 1, distance, [=](float, float) { return colour; },
        opacity);
  };
  // Drop shadow, pressed buttons sit lower and cast less.
  const float lift = look == ButtonLook::selected ? 1.0f : 2.5f;
  // Shifting the coordinates moves the shadow by (lift - 0.5, lift): by (2, 2.5) for raised looks
  // and by (0.5, 1) for selected.
  whole([&](float x, float y) { return body(x - lift + 0.5f, y - lift); }, hex(0x05030a), 0.45f);

  std::array<Rgb, 3> fill{};
  switch (look) {
  case ButtonLook::normal:
    fill = {hex(0x459a93), hex(0x2a6b6c), hex(0x1c4c52)};
    break;
  case ButtonLook::focus:
    fill = {hex(0x52aba2), hex(0x317c7a), hex(0x215a60)};
    break;
  case ButtonLook::selected:
    fill = {hex(0x15343a), hex(0x1f4f56), hex(0x2b6a6c)};
    break;
  case ButtonLook::disabled:
    fill = {hex(0x5c5762), hex(0x4a4551), hex(0x3b3743)};
    break;
  }
  // The fill shades from row 1 to row 40. Selected reverses the colours, darkest at the top, and
  // disabled lets the background show through at 0.88.
  const std::vector<Stop> shading = {{0.0f, fill[0]}, {0.5f, fill[1]}, {1.0f, fill[2]}};
  fill_shape(
      button, 0, 0, BUTTON_WIDTH - 1, BUTTON_HEIGHT - 1, body,
      [&](float, float y) { return ramp(shading, (y - TOP) / (BOTTOM - TOP), Easing::linear); },
      look == ButtonLook::disabled ? 0.88f : 1.0f);
  if (look == ButtonLook::normal || look == ButtonLook::focus) {
    // A gloss over the upper half.
    whole([](float x,
             float y) { return distance_rounded_rect(x, y, 3, 3, RIGHT - 2, BUTTON_HEIGHT / 2.0f, 7); },
          hex(0xffffff), 0.10f);
  }
  // |d| - 0.5 is a 1-pixel band on the body's edge.
  whole([&](float x, float y) { return std::abs(body(x, y)) - 0.5f; },
        look == ButtonLook::disabled ? hex(0x2a2630) : hex(0x0a1f24), 0.9f);
  if (look == ButtonLook::focus) {
    // The focus ring is a 2-pixel band centred 2.5 pixels inside the edge.
    whole([&](float x, float y) { return std::abs(body(x, y) + 2.5f) - 1.0f; }, hex(0xffcf66), 0.95f);
  }

  Mask label;
  if (!letter_text(fonts.label, 17, place.label, {.box = TextBox::ink}, label, error)) {
    return false;
  }
  const int offset = look == ButtonLook::selected ? 1 : 0;
  // The label is centred on (87, 20), since (1 + 40) / 2 truncates to 20. Selected moves it 1
  // pixel right and down, as its shadow moved.
  const int lx = static_cast<int>((LEFT + RIGHT) / 2) - label.width / 2 + offset;
  const int ly = static_cast<int>((TOP + BOTTOM) / 2) - label.height / 2 + offset;
  Rgb ink = hex(0xf6ecd2);
  if (look == ButtonLook::focus) {
    ink = hex(0xfff6dc);
  } else if (look == ButtonLook::selected) {
    ink = hex(0xffe09a);
  } else if (look == ButtonLook::disabled) {
    ink = hex(0x9a94a0);
  }
  // Disabled labels get no drop shadow.
  if (look != ButtonLook::disabled) {
    button.lay(label, lx + 1, ly + 1, hex(0x04080a), 0.6f);
  }
  button.lay(label, lx, ly, ink);
  return true;
}

void paint_icon(Canvas& icon) {
  icon = Canvas(ICON_SIZE, ICON_SIZE);
  const auto shape = [](float x, float y) {
    return distance_rounded_rect(x, y, 0, 0, ICON_SIZE, ICON_SIZE, 6);
  };
  // The sky ramp starts at t = 0.2 at the top, skipping the darkest zenith.
  icon.paint([](int, int y) { return sky_colour(0.2f + 0.8f * (static_cast<float>(y) + 0.5f) / 22.0f); });
  fill_shape(
      icon, 0, 0, ICON_SIZE - 1, ICON_SIZE - 1,
      [](float x, float y) { return distance_circle(x, y, 20.5f, 20.0f, 6.5f); },
      [](float, float) { return hex(0xffe3a0); });
  // The hill line, 19.5 ± 2.5, covers the sun's lower half.
  fill_below(
      icon, 0, ICON_SIZE - 1, [](float x) { return 19.5f + 2.5f * std::sin(x / 4.5f); },
      [](float, float) { return hex(0x281a3c); });
  for (int y = 23; y < ICON_SIZE; ++y) {
    for (int x = 0; x < ICON_SIZE; ++x) {
      // Rows 23..31 are overwritten: even rows near x = 20.5 get the sun's streak, narrowing by
      // 0.2 per row, and the rest shade from purple down to near black.
      const bool streak = std::abs(static_cast<float>(x) - 20.5f) < 5.0f - (y - 23) * 0.2f && y % 2 == 0;
      icon.at(x, y) =
          streak ? hex(0xf3b36a) : mix(hex(0x3a2456), hex(0x120d24), static_cast<float>(y - 23) / 9.0f);
    }
  }
  for (const float base : {5.0f, 8.5f, 11.0f}) {
    fill_shape(
        icon, 0, 0, ICON_SIZE - 1, ICON_SIZE - 1,
        [=](float x, float y) {
          // Each reed runs from below the bottom edge (y = 33) up to 12 + base, leaning 1.5 pixels
          // right.
          return distance_segment(x, y, base, 33.0f, base + 1.5f, 12.0f + base, 0.7f);
        },
        [](float, float) { return hex(0x0c0916); });
  }
  fill_shape(
      icon, 0, 0, ICON_SIZE - 1, ICON_SIZE - 1,
      [&](float x, float y) { return std::abs(shape(x, y) + 0.5f) - 0.5f; },
      [](float, float) { return hex(0x0c0916); });
  // Opacity is set last: 1 inside the rounded square, 0 outside. The writer treats below 0.5 as
  // transparent.
  for (int y = 0; y < ICON_SIZE; ++y) {
    for (int x = 0; x < ICON_SIZE; ++x) {
      icon.opacity(x, y) =
          shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) < 0.0f ? 1.0f : 0.0f;
    }
  }
}
