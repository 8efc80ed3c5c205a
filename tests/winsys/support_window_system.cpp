/*
 * Brings a window system up on the fake device for each test. SetUp clears platform and font
 * state. start() then stores the encoded font and title and calls win_start with the 640 x 480
 * mode; only a successful start builds the palette. Tests read the fake surface back and feed
 * mouse states that pointer_poll consumes.
 */
#include "support_window_system.h"

#include "graphics/color.h"
#include "graphics/text.h"
#include "platform/mouse.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"
#include "winsys/button.h"
#include "winsys/window_manager.h"

namespace test_support {

namespace {

BitmapSource test_font() {
  // Only '#' and ' ' have pictures among the 128 codes.
  return {.height = GLYPH_H,
          .spacing = 1,
          .count = 128,
          .glyphs = {{'#', Picture{"###", "###", "###", "###", "###"}},
                     {' ', Picture{"..", "..", "..", "..", ".."}}}};
}

// A palette whose entries are all different, so that the colour table
// tells colours apart.
void build_palette() {
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    palette[i * 3 + 1] = static_cast<std::uint8_t>((i * 91 + 17) & 0xFF);
    palette[i * 3 + 2] = static_cast<std::uint8_t>((i * 53 + 101) & 0xFF);
  }
  // Entry 0 is forced to black, and entry 255 (bytes 765 to 767) to white.
  palette[0] = palette[1] = palette[2] = 0;
  palette[765] = palette[766] = palette[767] = 255;
  color_build_table(palette.data(), nullptr);
}

} // namespace

int mode_640() {
  return video_init(SCREEN_W, SCREEN_H, 8);
}

int WindowSystem::start(unsigned flags) {
  files.put("font0.fon", encode_fon(test_font()));
  win_set_title("Window system test");
  const int result = win_start(mode_640, flags);
  if (result == 0)
    build_palette();
  return result;
}

void WindowSystem::SetUp() {
  // Resetting before the start keeps state from an earlier test out; TearDown resets again after
  // win_stop.
  platform_reset();
  font_reset_managers();
  ASSERT_EQ(start(start_flags()), 0);
}

void WindowSystem::TearDown() {
  win_stop();
  platform_reset();
  font_reset_managers();
}

std::uint8_t WindowSystem::screen_at(int x, int y) {
  return fake.surface[static_cast<std::size_t>(y) * SCREEN_W + x];
}

std::vector<std::uint8_t> WindowSystem::screen() {
  return fake.surface;
}

void WindowSystem::mouse(int x, int y, unsigned buttons) {
  // The state is queued on the fake device with an absolute position, and pointer_poll reads it at
  // once.
  fake.mouse_states.push_back(DeviceMouseState{0, 0, buttons, true, x, y});
  pointer_poll();
}

int WindowSystem::mouse_cycle(int x, int y, unsigned buttons) {
  mouse(x, y, buttons);
  return win_process_input();
}

} // namespace test_support
