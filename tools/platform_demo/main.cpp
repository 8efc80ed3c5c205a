// platform_demo: the display and the input of the platform layer, to look at
// and to drive from a script. It shows a test pattern with the palette and
// echoes every code of input_get as a coloured square (no text: the
// squares' colours are the codes), with a cross at the pointer. Escape or
// closing the window ends it; Alt+C writes a screen dump (scr00000.bmp ...)
// into the current directory.
//
//   platform_demo [-window] [-scale=N]           the real display
//   platform_demo -script=FILE [-idle=MS]        headless, from a script
//   platform_demo -script=FILE -display -window  the script on the real display

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/devices/devices.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

constexpr int width = 640;
constexpr int height = 480;

// Palette: a 6 x 6 x 6 colour cube (0..215), then 40 greys.
constexpr std::uint8_t cube(int r, int g, int b) {
  return static_cast<std::uint8_t>(r * 36 + g * 6 + b);
}
constexpr std::uint8_t black = cube(0, 0, 0);
constexpr std::uint8_t white = cube(5, 5, 5);
constexpr std::uint8_t red = cube(5, 0, 0);
constexpr std::uint8_t blue = cube(0, 0, 5);
constexpr std::uint8_t green = cube(0, 5, 0);

// 256 entries of red, green, blue in 0..63.
std::array<std::uint8_t, 768> palette() {
  std::array<std::uint8_t, 768> rgb{};
  for (int i = 0; i < 256; ++i) {
    int r = 0, g = 0, b = 0;
    if (i < 216) {
      r = i / 36 * 63 / 5;
      g = i / 6 % 6 * 63 / 5;
      b = i % 6 * 63 / 5;
    } else {
      r = g = b = (i - 216) * 63 / 39;
    }
    rgb[3 * i] = static_cast<std::uint8_t>(r);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(g);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(b);
  }
  return rgb;
}

std::vector<std::uint8_t> scene(width* height);
std::vector<std::uint8_t> frame(width* height);

void fill(int x, int y, int w, int h, std::uint8_t colour) {
  for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
    for (int col = std::max(x, 0); col < std::min(x + w, width); ++col) {
      scene[row * width + col] = colour;
    }
  }
}

// The palette as a 16 x 16 grid, and bands of greys and colours beside it.
void draw_pattern() {
  fill(0, 0, width, height, black);
  for (int i = 0; i < 256; ++i) {
    fill(8 + i % 16 * 12, 8 + i / 16 * 12, 11, 11, static_cast<std::uint8_t>(i));
  }
  for (int y = 8; y < 200; ++y) {
    for (int x = 216; x < 632; ++x) {
      scene[y * width + x] = y < 104 ? static_cast<std::uint8_t>(216 + (x - 216) * 40 / 416)
                                     : cube((x - 216) * 6 / 416, (y - 104) / 16, 2);
    }
  }
  fill(0, 206, width, 2, white);
}

// The log of events: squares of 20 x 20 from (8, 216), 26 to a row, 10 rows;
// the left half and the right half each a colour.
int log_count = 0;

void log_square(std::uint8_t left, std::uint8_t right) {
  if (log_count == 260) {
    fill(0, 208, width, height - 208, black);
    log_count = 0;
  }
  const int x = 8 + log_count % 26 * 24;
  const int y = 216 + log_count / 26 * 24;
  fill(x, y, 10, 20, left);
  fill(x + 10, y, 10, 20, right);
  ++log_count;
}

// The pointer is a white cross of 9 x 9 pixels around its hot spot.
constexpr int cross = 9;
constexpr int cross_hot = 4;

// What the screen shows inside `rect`: the scene, the cross on top while
// the pointer is shown; sent through screen_blit, as the window system
// would (the screen dump swaps screen_blit for its own copier).
void refresh(const Rect& rect) {
  const Rect& s = screen_rect();
  const int left = std::max(rect.left, s.left);
  const int top = std::max(rect.top, s.top);
  const int right = std::min(rect.right, s.right);
  const int bottom = std::min(rect.bottom, s.bottom);
  if (right < left || bottom < top) {
    return;
  }
  for (int y = top; y <= bottom; ++y) {
    std::copy_n(&scene[y * width + left], right - left + 1, &frame[y * width + left]);
  }
  if (!pointer_is_hidden()) {
    int px = 0, py = 0;
    pointer_position(&px, &py);
    for (int d = -cross_hot; d <= cross_hot; ++d) {
      auto put = [&](int x, int y) {
        if (x >= left && x <= right && y >= top && y <= bottom) {
          frame[y * width + x] = white;
        }
      };
      put(px + d, py);
      put(px, py + d);
    }
  }
  screen_blit(frame.data(), width, height, left, top, right - left + 1, bottom - top + 1, left, top);
}

void refresh_all() {
  refresh(screen_rect());
}

void show_pointer() {
  Rect r{};
  pointer_rect(&r);
  refresh(r);
}

int install_cross() {
  pointer_set_geometry(cross, cross, cross_hot, cross_hot);
  return 0;
}

const char* title() {
  return "platform_demo";
}

// A code from input_get as a square: its low byte's colour, and white on
// the right for the extended codes (256 and above).
void echo(int code) {
  if (code >= 0) {
    log_square(static_cast<std::uint8_t>(code & 0xFF), code >= 256 ? white : black);
    return;
  }
  const int bits = pointer_buttons();
  if (bits & MOUSE_LEFT_DOWN) {
    log_square(red, red);
  }
  if (bits & MOUSE_RIGHT_DOWN) {
    log_square(blue, blue);
  }
  if (bits & (MOUSE_LEFT_UP | MOUSE_RIGHT_UP)) {
    log_square(green, black);
  }
}

int run() {
  PlatformHooks hooks;
  hooks.refresh_screen = refresh;
  hooks.cursor_install_default = install_cross;
  hooks.cursor_show = show_pointer;
  hooks.window_title = title;
  platform_set_hooks(hooks);
  if (video_init(width, height, 8) != 0) {
    std::fprintf(stderr, "platform_demo: the display cannot be set up\n");
    return 1;
  }
  video_set_palette(palette().data());
  draw_pattern();
  if (input_start(0) != 0) {
    std::fprintf(stderr, "platform_demo: input cannot be started\n");
    video_exit();
    return 1;
  }
  pointer_set_hidden(0);
  refresh_all();
  for (;;) {
    const int code = input_get();
    if (code == KEY_ESCAPE) {
      break;
    }
    if (code != INPUT_NONE) {
      echo(code);
      refresh(Rect{0, 208, width - 1, height - 1});
    }
  }
  video_exit();
  input_stop();
  platform_clear_hooks();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (devices_start(argc - 1, argv + 1) != 0) {
    return 1;
  }
  const int status = run();
  devices_stop();
  return status;
}
