// platform_demo: the display and the input of the platform layer, to look at
// and to drive from a script. It shows a test pattern with the palette and
// echoes every key and mouse button as a coloured square (no text: the
// squares' colours are the codes), with a cross at the pointer. Escape or
// closing the window ends it.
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

#include "platform/device.h"
#include "platform/devices/devices.h"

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
    // Hardware values, as the display takes them: 6-bit times 4.
    rgb[3 * i] = static_cast<std::uint8_t>(r * 4);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(g * 4);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(b * 4);
  }
  return rgb;
}

std::vector<std::uint8_t> scene(width* height);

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

// The log of events: squares of 20 x 20 from (8, 216), 26 to a row, 10 rows.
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

struct Pointer {
  int x = width / 2;
  int y = height / 2;
  unsigned buttons = 0;
} pointer;

// The scene with the pointer's cross on it, to the display.
void show() {
  DeviceSurface surface{};
  if (device().surface_lock(&surface) != SurfaceLock::ok) {
    return;
  }
  for (int y = 0; y < height; ++y) {
    std::copy_n(&scene[y * width], width, surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch);
  }
  for (int d = -4; d <= 4; ++d) {
    if (pointer.x + d >= 0 && pointer.x + d < width) {
      surface.pixels[pointer.y * surface.pitch + pointer.x + d] = white;
    }
    if (pointer.y + d >= 0 && pointer.y + d < height) {
      surface.pixels[(pointer.y + d) * surface.pitch + pointer.x] = white;
    }
  }
  device().surface_unlock(0, 0, width - 1, height - 1);
}

int run() {
  const Device& d = device();
  if (d.window_create("platform_demo") != 0 || d.display_open(width, height) != 0) {
    std::fprintf(stderr, "platform_demo: the display cannot be set up\n");
    return 1;
  }
  d.palette_set(palette().data());
  draw_pattern();
  d.input_acquire(true);
  bool active = true;
  bool changed = true;
  for (;;) {
    d.message_pass();
    WindowEvent event{};
    while (d.window_event_next(&event)) {
      if (event.kind == WindowEventKind::destroy) {
        return 0;
      }
      if (event.kind == WindowEventKind::activate || event.kind == WindowEventKind::deactivate) {
        active = event.kind == WindowEventKind::activate;
        d.input_acquire(active);
        changed = active;
      }
    }
    if (!active) {
      continue;
    }
    DeviceKeyEvent key{};
    while (d.keyboard_read(&key)) {
      if (!key.pressed) {
        continue;
      }
      if (key.code == 0x01) {
        return 0;
      }
      log_square(key.code, key.code >= 128 ? white : black);
      changed = true;
    }
    DeviceMouseState mouse{};
    if (d.mouse_read(&mouse)) {
      const int x = mouse.absolute ? mouse.x : pointer.x + mouse.dx;
      const int y = mouse.absolute ? mouse.y : pointer.y + mouse.dy;
      const int cx = std::clamp(x, 0, width - 1);
      const int cy = std::clamp(y, 0, height - 1);
      const unsigned pressed = mouse.buttons & ~pointer.buttons;
      const unsigned released = pointer.buttons & ~mouse.buttons;
      if (pressed & 1) {
        log_square(red, red);
      }
      if (pressed & 2) {
        log_square(blue, blue);
      }
      if (released) {
        log_square(green, black);
      }
      changed = changed || pressed || released || cx != pointer.x || cy != pointer.y;
      pointer = {cx, cy, mouse.buttons};
    }
    if (changed) {
      show();
      changed = false;
    }
  }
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
