// winsys_demo: the window system to look at and to drive from a script.
// Three windows on a blue screen: "Buttons" (draggable by any place that is
// not a button) with a plain button, a toggle, a group of three radio
// buttons and two text buttons; "Region" (draggable) with a star-shaped
// region that lights up while the mouse is inside it (polled with
// region_contains every pass); and a log of the last codes input_get gave.
// Escape ends it.
//
//   winsys_demo [-window] [-scale=N]           the real display
//   winsys_demo -script=FILE [-idle=MS]        headless, from a script
//   winsys_demo -script=FILE -display -window  the script on the real display
//   winsys_demo -gallery [...]                  the gallery of the toolkit's
//                                               controls instead
//
// The font is font0.fon in winsys_demo_data beside the program, made from
// DejaVu Sans by the build.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "gallery.h"
#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "os/path.h"
#include "platform/devices/devices.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "winsys/button.h"
#include "winsys/region.h"
#include "winsys/window_manager.h"

namespace {

// Palette: a 6 x 6 x 6 colour cube (0..215), then 40 greys.
constexpr int cube(int r, int g, int b) {
  return r * 36 + g * 6 + b;
}
constexpr int BLACK = cube(0, 0, 0);
constexpr int WHITE = cube(5, 5, 5);
constexpr int SCREEN_BLUE = cube(0, 1, 2);
constexpr int PANEL = cube(1, 1, 2);
constexpr int TITLE = cube(0, 2, 4);
constexpr int STAR = cube(3, 2, 0);
constexpr int STAR_LIT = cube(5, 5, 0);

void set_palette() {
  std::array<std::uint8_t, 768> rgb8{};
  std::array<std::uint8_t, 768> rgb6{};
  for (int i = 0; i < 256; ++i) {
    int r = 0, g = 0, b = 0;
    if (i < 216) {
      r = i / 36 * 51;
      g = i / 6 % 6 * 51;
      b = i % 6 * 51;
    } else {
      r = g = b = (i - 216) * 255 / 39;
    }
    const int c[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) {
      rgb8[static_cast<std::size_t>(3 * i + k)] = static_cast<std::uint8_t>(c[k]);
      rgb6[static_cast<std::size_t>(3 * i + k)] = static_cast<std::uint8_t>(c[k] >> 2);
    }
  }
  color_build_table(rgb8.data(), nullptr);
  palette_set(rgb6.data());
}

int set_mode() {
  return video_init(640, 480, 8);
}

// A picture for an image button: a filled box with a one-pixel bevel and
// an optional label in the middle.
struct Picture {
  int width = 0;
  int height = 0;
  std::string pixels;
  std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }
};

Picture make_picture(int width, int height, int face, int light, int dark, const char* label, int ink) {
  Picture p{width, height, std::string(static_cast<std::size_t>(width * height), static_cast<char>(face))};
  for (int x = 0; x < width; ++x) {
    p.pixels[static_cast<std::size_t>(x)] = static_cast<char>(light);
    p.pixels[static_cast<std::size_t>((height - 1) * width + x)] = static_cast<char>(dark);
  }
  for (int y = 0; y < height; ++y) {
    p.pixels[static_cast<std::size_t>(y * width)] = static_cast<char>(light);
    p.pixels[static_cast<std::size_t>(y * width + width - 1)] = static_cast<char>(dark);
  }
  if (label != nullptr && *label != '\0') {
    const int tw = font_text_width(label);
    const int x = (width - tw) / 2, y = (height - font_line_height()) / 2;
    if (x >= 0 && y >= 0)
      font_draw_text(p.data() + y * width + x, label, tw, width, static_cast<std::uint32_t>(ink));
  }
  return p;
}

// The three pictures (up, down, hover) of a button.
struct Look {
  Picture up, down, hover;
};

Look make_look(int width, int height, const char* label) {
  const int grey = 216 + 26, light = 216 + 36, dark = 216 + 12;
  return {make_picture(width, height, grey, light, dark, label, BLACK),
          make_picture(width, height, cube(1, 3, 1), dark, light, label, WHITE),
          make_picture(width, height, 216 + 32, light, dark, label, BLACK)};
}

int image_button(int window, int x, int y, Look& look, int code, unsigned flags) {
  return button_create_image(window, x, y, look.up.width, look.up.height, -1, -1, code, code + 1,
                             look.up.data(), look.down.data(), look.hover.data(), flags);
}

void title_strip(int window, int width, const char* text) {
  win_fill_rect(window, 0, 0, width, 20, TITLE);
  win_print_text(window, text, 0, 8, 2, WHITE | TEXT_NO_FILL);
}

// --- the region window ---

constexpr int REGION_W = 276, REGION_H = 236;
int region_window = -1;
Region* star = nullptr;
bool star_lit = false;

// A ten-pointed outline: five outer points and five inner corners.
void make_star() {
  constexpr std::array<std::array<int, 2>, 10> points{{{138, 34},
                                                       {158, 96},
                                                       {222, 96},
                                                       {170, 134},
                                                       {190, 198},
                                                       {138, 160},
                                                       {86, 198},
                                                       {106, 134},
                                                       {54, 96},
                                                       {118, 96}}};
  star = region_create(static_cast<int>(points.size()));
  for (const auto& p : points)
    regionAddPoint(star, p[0], p[1]);
  regionAddName(star, "star");
  region_compute_bounds(star);
}

// The star's pixels: every pixel of the box the region contains.
void paint_star() {
  const int colour = star_lit ? STAR_LIT : STAR;
  for (int y = star->min_y; y <= star->max_y; ++y)
    for (int x = star->min_x; x <= star->max_x; ++x)
      if (region_contains(star, x, y))
        win_fill_rect(region_window, x, y, 1, 1, colour);
  win_print_text(region_window, star_lit ? "The mouse is inside" : "Move the mouse onto the star",
                 REGION_W - 16, 8, REGION_H - 26, WHITE);
}

// Lights the star while the hot spot is over it and the region window is
// the one seen there.
void poll_region() {
  int x = 0, y = 0;
  pointer_position(&x, &y);
  Rect r{};
  win_get_rect(region_window, &r);
  const bool inside =
      win_at_point(x, y) == region_window && region_contains(star, x - r.left, y - r.top) == 1;
  if (inside == star_lit)
    return;
  star_lit = inside;
  paint_star();
  win_redraw(region_window);
}

// --- the log window ---

constexpr int LOG_W = 592, LOG_H = 150, LOG_LINES = 6;
int log_window = -1;
std::array<std::string, LOG_LINES> log_lines;

const char* describe(int code) {
  switch (code) {
  case 1001:
    return "Plain button pressed";
  case 1002:
    return "Plain button released";
  case 1011:
    return "Sound on";
  case 1012:
    return "Sound off";
  case 1021:
    return "Small chosen";
  case 1031:
    return "Medium chosen";
  case 1041:
    return "Large chosen";
  case 1051:
    return "OK pressed";
  case 1052:
    return "OK released";
  case 1061:
    return "Cancel pressed";
  case 1062:
    return "Cancel released";
  default:
    return nullptr;
  }
}

void log_code(int code) {
  const char* what = describe(code);
  if (what == nullptr)
    return;
  for (int i = 0; i + 1 < LOG_LINES; ++i)
    log_lines[static_cast<std::size_t>(i)] = log_lines[static_cast<std::size_t>(i + 1)];
  log_lines[LOG_LINES - 1] = std::to_string(code) + "  " + what;
  win_fill_rect(log_window, 2, 22, LOG_W - 4, LOG_H - 24, PANEL);
  for (int i = 0; i < LOG_LINES; ++i)
    win_print_text(log_window, log_lines[static_cast<std::size_t>(i)].c_str(), 0, 12, 26 + i * 20,
                   WHITE | TEXT_NO_FILL);
  win_redraw(log_window);
}

// --- start ---

// The data folder beside the program, as a Windows path with a trailing
// backslash.
std::string data_folder() {
  const std::string self = os::program_path();
  const std::size_t slash = self.rfind('\\');
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "winsys_demo_data\\";
}

int run() {
  if (arc_open(nullptr, nullptr, data_folder().c_str()) < 0) {
    std::fprintf(stderr, "winsys_demo: the data folder cannot be opened\n");
    return 1;
  }
  win_set_title("winsys_demo");
  if (const int error = win_start(set_mode, WIN_INIT_BUFFER); error != 0) {
    std::fprintf(stderr, "winsys_demo: the window system cannot start (error %d)\n", error);
    return 1;
  }
  set_palette();
  win_set_background_color(SCREEN_BLUE);

  // Buttons.
  constexpr int BW = 296, BH = 256;
  const int buttons = win_create(24, 24, BW, BH, PANEL, WIN_DRAGGABLE);
  win_bevel_frame(buttons, 0, 0, BW - 1, BH - 1, COLOR_SYS_2, COLOR_SYS_3);
  title_strip(buttons, BW, "Buttons - drag me");
  win_print_text(buttons, "Plain", 0, 16, 36, WHITE);
  Look plain = make_look(88, 26, "Press");
  image_button(buttons, 110, 32, plain, 1001, 0);
  win_print_text(buttons, "Toggle", 0, 16, 76, WHITE);
  Look toggle = make_look(88, 26, "Sound");
  image_button(buttons, 110, 72, toggle, 1011, BUTTON_TOGGLE);
  win_print_text(buttons, "Radio", 0, 16, 116, WHITE);
  Look sizes[3] = {make_look(52, 26, "Small"), make_look(60, 26, "Medium"), make_look(52, 26, "Large")};
  const int radio[3] = {image_button(buttons, 80, 112, sizes[0], 1021, BUTTON_TOGGLE | BUTTON_NO_UNCHECK),
                        image_button(buttons, 140, 112, sizes[1], 1031, BUTTON_TOGGLE | BUTTON_NO_UNCHECK),
                        image_button(buttons, 208, 112, sizes[2], 1041, BUTTON_TOGGLE | BUTTON_NO_UNCHECK)};
  button_group_make_radio(3, radio);
  button_set_state(radio[1], 1, 0);
  win_print_text(buttons, "Text", 0, 16, 166, WHITE);
  button_create_text(buttons, 80, 160, -1, -1, 1051, 1052, "OK", 0);
  button_create_text(buttons, 140, 160, -1, -1, 1061, 1062, "Cancel", 0);
  win_print_text(buttons, "Drag this window by its empty parts.", 0, 16, 220, 216 + 30);
  win_redraw(buttons);

  // Region.
  region_window = win_create(344, 40, REGION_W, REGION_H, PANEL, WIN_DRAGGABLE);
  win_bevel_frame(region_window, 0, 0, REGION_W - 1, REGION_H - 1, COLOR_SYS_2, COLOR_SYS_3);
  title_strip(region_window, REGION_W, "Region - drag me");
  make_star();
  paint_star();
  win_redraw(region_window);

  // Log.
  log_window = win_create(24, 310, LOG_W, LOG_H, PANEL, 0);
  win_bevel_frame(log_window, 0, 0, LOG_W - 1, LOG_H - 1, COLOR_SYS_2, COLOR_SYS_3);
  title_strip(log_window, LOG_W, "Codes from input_get (Escape ends)");
  win_redraw(log_window);

  pointer_image_load(nullptr);
  for (;;) {
    const int code = input_get();
    if (code == KEY_ESCAPE)
      break;
    if (code > 0)
      log_code(code);
    poll_region();
  }
  regionDelete(star);
  win_stop();
  arc_close_all();
  return 0;
}

int run_gallery() {
  if (arc_open(nullptr, nullptr, data_folder().c_str()) < 0) {
    std::fprintf(stderr, "winsys_demo: the data folder cannot be opened\n");
    return 1;
  }
  win_set_title("winsys_demo gallery");
  const int status = gallery_run(set_palette);
  arc_close_all();
  return status;
}

} // namespace

int main(int argc, char** argv) {
  // -gallery is ours; the rest goes to the devices.
  bool gallery = false;
  std::vector<const char*> items;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "-gallery")
      gallery = true;
    else
      items.push_back(argv[i]);
  }
  if (devices_start(static_cast<int>(items.size()), items.data()) != 0)
    return 1;
  const int status = gallery ? run_gallery() : run();
  devices_stop();
  return status;
}
