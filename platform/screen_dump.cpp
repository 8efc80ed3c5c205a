/*
 * Saves the current screen as an 8-bit BMP. For one refresh, the screen and cursor blit hooks are
 * pointed into a private zeroed buffer, and then restored. The buffer and the current palette then
 * go to screen_dump_write_bmp, which builds the whole file in memory under the first free numbered
 * name. capture and capture_width are only meaningful between the hook swap and the restore.
 */
#include "platform/screen_dump.h"

#include "foundation/memory.h"
#include "os/file.h"
#include "platform/hooks.h"
#include "platform/video.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Names run from scr00000.bmp to scr99999.bmp, which the five-digit format and the 16-byte name
// buffer hold.
constexpr int MAX_DUMPS = 100000;

// The capture buffer while a dump is taken: rows of the screen's width.
std::uint8_t* capture = nullptr;
int capture_width = 0;

// Stands in for the blit hooks: clips the rectangle with screen_clip, then copies each of its h
// rows, w bytes wide, into capture at (dx, dy + row). The third argument is ignored.
void capture_blit(const std::uint8_t* buffer, int pitch, int, int sx, int sy, int w, int h, int dx, int dy) {
  if (!screen_clip(&sx, &sy, &w, &h, &dx, &dy))
    return;
  for (int row = 0; row < h; ++row) {
    std::memcpy(capture + static_cast<std::ptrdiff_t>(dy + row) * capture_width + dx,
                buffer + static_cast<std::ptrdiff_t>(sy + row) * pitch + sx, static_cast<std::size_t>(w));
  }
}

// Little-endian, as BMP headers need: put16(out, 0x4D42) gives the bytes 'B', 'M'.
void put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

} // namespace

void screen_dump() {
  const Rect& screen = screen_rect();
  // Rect edges are inclusive, so a {0, 0, 639, 479} screen gives 640 x 480.
  const int width = screen.right + 1;
  const int height = screen.bottom + 1;
  if (width <= 0 || height <= 0)
    return;
  auto* buffer = static_cast<std::uint8_t*>(lib_malloc(static_cast<std::size_t>(width) * height));
  if (buffer == nullptr)
    return;
  // Whatever the refresh leaves out reads as colour 0.
  std::memset(buffer, 0, static_cast<std::size_t>(width) * height);
  capture = buffer;
  capture_width = width;
  // The hooks are put back before the buffer is written and freed, since capture_blit writes into
  // it.
  const ScreenBlitFn saved_screen = screen_blit;
  const ScreenBlitFn saved_cursor = cursor_blit;
  const ScreenBlitFn saved_transparent = cursor_blit_transparent;
  screen_blit = capture_blit;
  cursor_blit = capture_blit;
  cursor_blit_transparent = nullptr;
  hook_refresh_screen(screen);
  screen_blit = saved_screen;
  cursor_blit = saved_cursor;
  cursor_blit_transparent = saved_transparent;
  capture = nullptr;
  screen_dump_write_bmp(width, height, buffer, video_palette());
  lib_free(buffer);
}

int screen_dump_write_bmp(int width, int height, const std::uint8_t* pixels, const std::uint8_t* palette) {
  if (width <= 0 || height <= 0)
    return -1;
  std::array<char, 16> name{};
  int number = 0;
  for (; number < MAX_DUMPS; ++number) {
    std::snprintf(name.data(), name.size(), "scr%.5d.bmp", number);
    os::File* existing = os::file_open(name.data(), "rb");
    if (existing == nullptr)
      break;
    os::file_close(existing);
  }
  if (number == MAX_DUMPS)
    return -1;
  os::File* file = os::file_open(name.data(), "wb");
  if (file == nullptr)
    return -1;

  // Rows of a BMP are padded to four bytes; the screen's widths are
  // multiples of four, so for them this adds nothing.
  const int stride = (width + 3) & ~3;
  // For 640 x 480 this is 307200 bytes, and the file size written below is 308278.
  const std::uint32_t image_bytes = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> out;
  out.reserve(BMP_PIXEL_OFFSET + image_bytes);
  put16(out, 0x4D42);
  put32(out, image_bytes + BMP_PIXEL_OFFSET);
  put16(out, 0);
  put16(out, 0);
  put32(out, BMP_PIXEL_OFFSET);
  // The 40-byte info header. The positive height marks rows stored bottom up, and the six zero
  // fields mean no compression and default values for the rest.
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, 8);
  for (int field = 0; field < 6; ++field)
    put32(out, 0);
  for (int i = 0; i < 256; ++i) {
    // Palette entries are 0..63; times four spreads them to 0..252 (63 gives 252), stored blue,
    // green, red, reserved.
    out.push_back(static_cast<std::uint8_t>(palette[3 * i + 2] * 4));
    out.push_back(static_cast<std::uint8_t>(palette[3 * i + 1] * 4));
    out.push_back(static_cast<std::uint8_t>(palette[3 * i] * 4));
    out.push_back(0);
  }
  // Bottom row first, each padded with stride - width zero bytes: width 5 gives stride 8 and three
  // padding bytes.
  for (int row = height - 1; row >= 0; --row) {
    const std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(row) * width;
    out.insert(out.end(), line, line + width);
    out.insert(out.end(), static_cast<std::size_t>(stride - width), 0);
  }
  os::file_write(out.data(), 1, out.size(), *file);
  os::file_flush(*file);
  os::file_close(file);
  return 0;
}
