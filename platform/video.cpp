#include "platform/video.h"

#include "platform/app.h"
#include "platform/blit.h"
#include "platform/device.h"

#include <array>

ScreenBlitFn screen_blit = nullptr;
ScreenBlitFn cursor_blit = nullptr;
ScreenBlitFn cursor_blit_transparent = nullptr;

namespace {

// A device whose restore keeps "succeeding" while the surface stays lost
// would hold the program in screen_blit for ever; after this many restores
// the rectangle is left to a later refresh.
constexpr int MAX_RESTORES = 4;

bool display_open = false;
Rect screen{0, 0, -1, -1};
std::array<std::uint8_t, 768> palette{}; // 6-bit components, as last set

// Screen sizes by mode number. The numbers that fail (2, 4, ... 10) stand
// for the resolution of the mode before them in a colour depth this table
// does not offer, so a message about them can still name a size.
struct ModeSize {
  int width;
  int height;
};
constexpr std::array<ModeSize, VIDEO_MODE_COUNT> mode_sizes{{
    {320, 200},
    {640, 480},
    {640, 480},
    {320, 400},
    {320, 400},
    {640, 400},
    {640, 400},
    {800, 600},
    {800, 600},
    {1024, 768},
    {1024, 768},
    {1280, 1024},
}};

template <std::size_t mode> int mode_init() {
  return video_init(mode_sizes[mode].width, mode_sizes[mode].height, 8);
}
int mode_none() {
  return -1;
}

constexpr std::array<VideoModeFn, VIDEO_MODE_COUNT> mode_table{
    mode_init<0>, mode_init<1>, mode_none, mode_init<3>, mode_none, mode_init<5>,
    mode_none,    mode_init<7>, mode_none, mode_init<9>, mode_none, mode_init<11>,
};

} // namespace

int video_mode_size(int mode, int& width, int& height) {
  width = 0;
  height = 0;
  if (mode < 0 || mode >= VIDEO_MODE_COUNT)
    return -1;
  width = mode_sizes[static_cast<std::size_t>(mode)].width;
  height = mode_sizes[static_cast<std::size_t>(mode)].height;
  return mode_table[static_cast<std::size_t>(mode)] == mode_none ? -1 : 0;
}

const Rect& screen_rect() {
  return screen;
}

bool screen_clip(int* sx, int* sy, int* w, int* h, int* dx, int* dy) {
  const auto cut = [](int* source, int* length, int* destination, int low, int high) {
    if (*destination < low) {
      const int skip = low - *destination;
      *source += skip;
      *length -= skip;
      *destination = low;
    }
    if (*destination + *length - 1 > high)
      *length = high - *destination + 1;
    return *length > 0;
  };
  return cut(sx, w, dx, screen.left, screen.right) && cut(sy, h, dy, screen.top, screen.bottom);
}

void screen_blit_8(const std::uint8_t* buffer, int pitch, int, int sx, int sy, int w, int h, int dx, int dy) {
  if (app_active() == 0 || !screen_clip(&sx, &sy, &w, &h, &dx, &dy))
    return;
  for (int restores = 0;;) {
    DeviceSurface surface{};
    switch (device().surface_lock(&surface)) {
    case SurfaceLock::ok:
      blit_copy(buffer + static_cast<std::ptrdiff_t>(sy) * pitch + sx, w, h, pitch,
                surface.pixels + static_cast<std::ptrdiff_t>(dy) * surface.pitch + dx, surface.pitch);
      device().surface_unlock(dx, dy, dx + w - 1, dy + h - 1);
      return;
    case SurfaceLock::lost:
      if (restores++ == MAX_RESTORES || device().surface_restore() != 0)
        return;
      break;
    case SurfaceLock::failed:
      return;
    }
  }
}

int video_init(int width, int height, int bits_per_pixel) {
  if (main_window_create() != 0)
    return -1;
  if (video_dd_init(width, height, bits_per_pixel) != 0)
    return -1;
  screen = Rect{0, 0, width - 1, height - 1};
  mmx_enable(1);
  screen_blit = screen_blit_8;
  cursor_blit = screen_blit_8;
  cursor_blit_transparent = nullptr;
  return 0;
}

int video_dd_init(int width, int height, int bits_per_pixel) {
  if (bits_per_pixel != 8 || width <= 0 || height <= 0)
    return -1;
  if (device().display_open(width, height) != 0)
    return -1;
  display_open = true;
  std::array<std::uint8_t, 768> ramp{};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      ramp[3 * i + c] = static_cast<std::uint8_t>(i);
      // The nearest the 6-bit palette of the screen dump can hold.
      palette[3 * i + c] = static_cast<std::uint8_t>(i >> 2);
    }
  }
  device().palette_set(ramp.data());
  return 0;
}

void video_exit() {
  if (!display_open)
    return;
  device().display_close();
  display_open = false;
}

VideoModeFn video_mode(int mode) {
  if (mode < 0 || mode >= VIDEO_MODE_COUNT)
    return mode_none;
  return mode_table[mode];
}

void video_set_palette(const std::uint8_t* rgb) {
  if (!display_open)
    return;
  std::array<std::uint8_t, 768> hardware{};
  for (int i = 0; i < 768; ++i) {
    palette[i] = rgb[i];
    hardware[i] = static_cast<std::uint8_t>(rgb[i] * 4);
  }
  device().palette_set(hardware.data());
}

const std::uint8_t* video_palette() {
  return palette.data();
}
