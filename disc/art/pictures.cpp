#include "disc/art/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "disc/art/scenery.h"
#include "tools/painting/lettering.h"

namespace {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

// Where the screens put their translucent panels (the install panel's
// height depends on the fonts; this is its largest extent with the disc's
// fonts, a little generous).
struct Area {
  int x, y, w, h;
};
constexpr Area INSTALL_PANEL{90, 40, 462, 400};
constexpr Area FINISHED_PANEL{139, 139, 362, 201};

SceneColours dusk() {
  return {.sky = {{0.0f, rgb8(22, 20, 58)},
                  {0.35f, rgb8(58, 38, 96)},
                  {0.65f, rgb8(140, 64, 104)},
                  {0.86f, rgb8(226, 114, 84)},
                  {1.0f, rgb8(252, 186, 96)}},
          .far_hills = rgb8(84, 46, 92),
          .near_hills = rgb8(36, 22, 48),
          .deep_water = rgb8(14, 12, 34),
          .reeds = rgb8(16, 10, 22),
          .mist = rgb8(236, 150, 130),
          .stars = 0.25f};
}

SceneColours twilight() {
  return {.sky = {{0.0f, rgb8(10, 14, 40)},
                  {0.45f, rgb8(34, 42, 96)},
                  {0.8f, rgb8(92, 72, 128)},
                  {1.0f, rgb8(186, 108, 118)}},
          .far_hills = rgb8(54, 40, 84),
          .near_hills = rgb8(24, 18, 42),
          .deep_water = rgb8(8, 10, 28),
          .reeds = rgb8(10, 8, 20),
          .mist = rgb8(150, 130, 190),
          .stars = 0.6f};
}

SceneColours night() {
  return {.sky = {{0.0f, rgb8(4, 6, 20)},
                  {0.5f, rgb8(14, 22, 58)},
                  {0.88f, rgb8(38, 46, 94)},
                  {1.0f, rgb8(66, 62, 108)}},
          .far_hills = rgb8(30, 30, 62),
          .near_hills = rgb8(14, 12, 30),
          .deep_water = rgb8(4, 6, 18),
          .reeds = rgb8(6, 6, 14),
          .mist = rgb8(110, 120, 170),
          .stars = 1.0f};
}

// The game's name in gold with a dark shadow and a warm glow, centred on cx.
bool letter_title(Canvas& canvas, const ArtFonts& fonts, int pixels, int cx, int top, std::string& error) {
  Mask word;
  if (!letter_text(fonts.title, pixels, "DUSKFEN", {.tracking = pixels / 10}, word, error))
    return false;
  const int left = cx - word.width / 2;
  const int reach = pixels / 8;
  Mask glow = blurred(word, reach);
  canvas.glow(glow, left - 3 * reach, top - 3 * reach, rgb8(255, 150, 60), 0.45f);
  Mask shadow = blurred(word, 2);
  canvas.lay(shadow, left - 6 + 3, top - 6 + 4, rgb8(8, 4, 12), 0.9f);
  canvas.lay(word, left, top, [&](int, int y) {
    const float t = static_cast<float>(y - top) / static_cast<float>(word.height);
    return ramp({{0.15f, rgb8(255, 246, 200)}, {0.5f, rgb8(250, 206, 110)}, {0.8f, rgb8(222, 128, 56)}}, t,
                Easing::smooth);
  });
  return true;
}

bool letter_publisher(Canvas& canvas, const ArtFonts& fonts, int pixels, int x, int top, bool right_aligned,
                      Rgb colour, std::string& error) {
  Mask word;
  if (!letter_text(fonts.publisher, pixels, "QUILLVANE", {.tracking = pixels / 4}, word, error))
    return false;
  const int left = right_aligned ? x - word.width : x - word.width / 2;
  canvas.lay(blurred(word, 1), left - 3 + 1, top - 3 + 1, rgb8(0, 0, 0), 0.8f);
  canvas.lay(word, left, top, colour);
  return true;
}

bool install_background(const ArtFonts& fonts, Canvas& canvas, std::string& error) {
  const SceneColours colours = dusk();
  paint_landscape(canvas, colours, {Light::Kind::sun, 598, 322, 26, rgb8(255, 226, 140), rgb8(255, 140, 70)},
                  1201);
  paint_reeds(canvas, -10, 96, 26, colours.reeds, 31);
  paint_reeds(canvas, 548, 650, 22, colours.reeds, 32);
  paint_emblem(canvas, 46, 50, 32);
  return letter_publisher(canvas, fonts, 13, 630, 452, true, rgb8(236, 196, 140), error);
}

bool installing_background(const ArtFonts& fonts, Canvas& canvas, std::string& error) {
  const SceneColours colours = twilight();
  paint_landscape(canvas, colours,
                  {Light::Kind::moon, 132, 262, 20, rgb8(255, 242, 214), rgb8(150, 140, 200)}, 2203);
  paint_reeds(canvas, -10, 150, 34, colours.reeds, 41);
  paint_reeds(canvas, 500, 650, 30, colours.reeds, 42);
  paint_emblem(canvas, 320, 62, 38);
  return letter_title(canvas, fonts, 72, 320, 106, error) &&
         letter_publisher(canvas, fonts, 15, 320, 196, false, rgb8(220, 200, 230), error);
}

bool finished_background(const ArtFonts& fonts, Canvas& canvas, std::string& error) {
  const SceneColours colours = night();
  paint_landscape(canvas, colours,
                  {Light::Kind::moon, 584, 168, 24, rgb8(255, 246, 224), rgb8(110, 120, 190)}, 3307);
  paint_reeds(canvas, -10, 170, 36, colours.reeds, 51);
  paint_reeds(canvas, 470, 650, 34, colours.reeds, 52);
  paint_fireflies(canvas, 20, 340, 620, 470, 26, 53);
  paint_emblem(canvas, 320, 412, 34);
  return letter_title(canvas, fonts, 60, 320, 34, error);
}

// The pointer: an arrow with its tip at the top-left pixel, the first
// non-transparent pixel, where the installer puts the hot spot.
Canvas pointer() {
  constexpr std::array<const char*, 19> rows = {
      "X...........", "XX..........", "XwX.........", "XwwX........", "XwwwX.......",
      "XwwwwX......", "XwwwwwX.....", "XwwwwwwX....", "XwwwwwwwX...", "XwwwwwwwwX..",
      "XwwwwwwwwwX.", "XwwwwwwXXXXX", "XwwwXwwX....", "XwwXXwwX....", "XwX..XwwX...",
      "XX...XwwX...", "......XwwX..", "......XwwX..", ".......XX..."};
  Canvas canvas(12, static_cast<int>(rows.size()), {}, 0.0f);
  Mask dot{1, 1, {1.0f}};
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const char c = rows[static_cast<std::size_t>(y)][x];
      if (c == '.')
        continue;
      Rgb colour = rgb8(26, 16, 34);
      if (c == 'w') {
        // Pale cream, turning gold along the lower right edge.
        const bool edge = rows[static_cast<std::size_t>(y)][x + 1] == 'X';
        colour = edge ? rgb8(236, 186, 100)
                      : mix(rgb8(255, 252, 236), rgb8(250, 222, 160), static_cast<float>(y) / 19.0f);
      }
      canvas.lay(dot, x, y, colour);
    }
  }
  return canvas;
}

// A progress bar: a sunken trough, empty or filled with the colours of a
// sunset, with faint marks at every tenth.
Canvas progress_bar(bool full) {
  Canvas canvas(BAR_WIDTH, BAR_HEIGHT);
  canvas.paint([full](int x, int y) {
    const float v = static_cast<float>(y) / static_cast<float>(BAR_HEIGHT - 1);
    const float u = static_cast<float>(x) / static_cast<float>(BAR_WIDTH - 1);
    Rgb c;
    if (full) {
      c = ramp({{0.0f, rgb8(255, 236, 168)}, {0.35f, rgb8(248, 178, 84)}, {1.0f, rgb8(170, 76, 44)}}, v,
               Easing::smooth);
      c = mix(c, rgb8(226, 106, 84), (1.0f - u) * 0.35f);
    } else {
      c = ramp({{0.0f, rgb8(10, 8, 24)}, {1.0f, rgb8(40, 34, 70)}}, v, Easing::smooth);
    }
    if (x % (BAR_WIDTH / 10) == 0 && x > 0)
      c = full ? mix(c, rgb8(120, 52, 30), 0.35f) : mix(c, rgb8(80, 70, 120), 0.5f);
    // Sunken border: dark above and left, light below and right.
    if (y == 0 || x == 0)
      c = rgb8(6, 4, 12);
    else if (y == BAR_HEIGHT - 1 || x == BAR_WIDTH - 1)
      c = rgb8(150, 130, 170);
    else if (y == 1 || x == 1)
      c = mix(c, rgb8(6, 4, 12), 0.5f);
    return c;
  });
  return canvas;
}

// A copy of a canvas's area, darkened as the installer darkens its panels.
Canvas darkened(const Canvas& from, const Area& area, float factor) {
  Canvas out(area.w, area.h);
  out.paint([&](int x, int y) { return scale(from.at(area.x + x, area.y + y), factor); });
  return out;
}

void put(Canvas& sheet, const Canvas& piece, int x0, int y0, int zoom = 1) {
  for (int y = 0; y < piece.height() * zoom; ++y)
    for (int x = 0; x < piece.width() * zoom; ++x)
      if (piece.opacity(x / zoom, y / zoom) >= 0.5f && x0 + x < sheet.width() && y0 + y < sheet.height())
        sheet.at(x0 + x, y0 + y) = piece.at(x / zoom, y / zoom);
}

// Everything the palette must serve, in one picture for the quantiser: the
// backgrounds; the panels' darkened copies with their lighter and darker
// bevel edges; the pointer and the bars, enlarged so their few colours
// weigh; and the text colours blended over a panel, as anti-aliased letters
// are.
Canvas palette_sheet(const std::vector<Picture>& pictures) {
  Canvas sheet(SCREEN_W, 3 * SCREEN_H + INSTALL_PANEL.h + FINISHED_PANEL.h);
  for (int i = 0; i < 3; ++i)
    put(sheet, pictures[static_cast<std::size_t>(i)].canvas, 0, i * SCREEN_H);
  const Canvas panel = darkened(pictures[0].canvas, INSTALL_PANEL, 0.6f);
  put(sheet, panel, 0, 3 * SCREEN_H);
  const Canvas finished = darkened(pictures[2].canvas, FINISHED_PANEL, 0.6f);
  put(sheet, finished, 0, 3 * SCREEN_H + INSTALL_PANEL.h);
  // Bevel edges: the panel colours brightened by 0.3 toward white and
  // darkened to 0.8.
  Canvas lit(panel.width(), 24), shade(panel.width(), 24);
  lit.paint([&](int x, int y) { return mix(panel.at(x, y * 16), rgb8(255, 255, 255), 0.3f); });
  shade.paint([&](int x, int y) { return scale(panel.at(x, y * 16), 0.8f); });
  put(sheet, lit, FINISHED_PANEL.w, 3 * SCREEN_H + INSTALL_PANEL.h);
  put(sheet, shade, FINISHED_PANEL.w, 3 * SCREEN_H + INSTALL_PANEL.h + 24);

  const int side = INSTALL_PANEL.w;
  const int top = 3 * SCREEN_H;
  put(sheet, pictures[3].canvas, side + 8, top + 8, 4);
  put(sheet, pictures[4].canvas, side, top + 100, 1);
  put(sheet, pictures[5].canvas, side, top + 124, 1);
  put(sheet, pictures[4].canvas, side, top + 148, 1);
  put(sheet, pictures[5].canvas, side, top + 172, 1);
  // Text colours (white, pale yellow, light grey, black) over the panel's
  // darkest and middle colours, in the seven steps of anti-aliasing.
  const std::array<Rgb, 4> inks = {rgb8(255, 255, 255), rgb8(255, 255, 90), rgb8(214, 214, 214),
                                   rgb8(0, 0, 0)};
  const std::array<Rgb, 2> grounds = {panel.at(panel.width() / 2, 20), panel.at(panel.width() / 2, 300)};
  for (std::size_t i = 0; i < inks.size(); ++i) {
    for (std::size_t g = 0; g < grounds.size(); ++g) {
      for (int k = 0; k <= 7; ++k) {
        Canvas swatch(22, 12, mix(grounds[g], inks[i], static_cast<float>(k) / 7.0f));
        put(sheet, swatch, side + k * 22, top + 200 + static_cast<int>(i * 2 + g) * 12);
      }
    }
  }
  // Greys from black to white, for boxes and frames.
  for (int k = 0; k < 16; ++k) {
    Canvas swatch(11, 24, scale(rgb8(255, 255, 255), static_cast<float>(k) / 15.0f));
    put(sheet, swatch, side + k * 11, top + 310);
  }
  return sheet;
}

} // namespace

bool make_pictures(const ArtFonts& fonts, std::vector<Picture>& pictures, std::string& error) {
  pictures.clear();
  pictures.push_back({"install", Canvas(SCREEN_W, SCREEN_H)});
  pictures.push_back({"copying", Canvas(SCREEN_W, SCREEN_H)});
  pictures.push_back({"alldone", Canvas(SCREEN_W, SCREEN_H)});
  if (!install_background(fonts, pictures[0].canvas, error) ||
      !installing_background(fonts, pictures[1].canvas, error) ||
      !finished_background(fonts, pictures[2].canvas, error))
    return false;
  pictures.push_back({"pointer", pointer()});
  pictures.push_back({"progempt", progress_bar(false)});
  pictures.push_back({"progfull", progress_bar(true)});
  pictures.push_back({"palette", palette_sheet(pictures)});
  return true;
}
