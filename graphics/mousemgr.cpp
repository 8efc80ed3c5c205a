// The cursor shape and its drawing. The built-in shapes are coloured from
// pristine templates into module buffers each time they are installed, so
// they always follow the colour table in force.
#include "graphics/mousemgr.h"

#include <cstring>

#include "foundation/config.h"
#include "foundation/debug.h"
#include "foundation/memory.h"
#include "foundation/track_memory.h"
#include "graphics/color.h"
#include "graphics/pcx.h"
#include "platform/hooks.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

constexpr int kSmall = 8;
// Before colouring: 15 white, 1 dark grey, 0 black (transparent).
constexpr std::uint8_t kSmallTemplate[kSmall * kSmall] = {
    1, 1,  1,  1,  1,  1,  1,  0, //
    1, 15, 15, 15, 15, 15, 1,  0, //
    1, 15, 15, 15, 15, 1,  1,  0, //
    1, 15, 15, 15, 15, 1,  1,  0, //
    1, 15, 15, 15, 15, 15, 1,  1, //
    1, 15, 1,  1,  15, 15, 15, 1, //
    1, 1,  1,  1,  1,  15, 15, 1, //
    0, 0,  0,  0,  1,  1,  1,  1, //
};

constexpr int kArrowWidth = 9, kArrowHeight = 15;
// 0 transparent, 1 outline (black), 255 fill (white).
constexpr std::uint8_t kArrowTemplate[kArrowWidth * kArrowHeight] = {
    1, 0,   0,   0,   0,   0,   0,   0, 0, //
    1, 1,   0,   0,   0,   0,   0,   0, 0, //
    1, 255, 1,   0,   0,   0,   0,   0, 0, //
    1, 255, 255, 1,   0,   0,   0,   0, 0, //
    1, 255, 255, 255, 1,   0,   0,   0, 0, //
    1, 255, 255, 255, 255, 1,   0,   0, 0, //
    1, 255, 255, 255, 255, 255, 1,   0, 0, //
    1, 255, 255, 255, 255, 255, 255, 1, 0, //
    1, 255, 255, 255, 255, 1,   1,   1, 1, //
    1, 255, 1,   255, 255, 1,   0,   0, 0, //
    1, 1,   0,   1,   255, 255, 1,   0, 0, //
    1, 0,   0,   1,   255, 255, 1,   0, 0, //
    0, 0,   0,   0,   1,   255, 255, 1, 0, //
    0, 0,   0,   0,   1,   255, 255, 1, 0, //
    0, 0,   0,   0,   0,   1,   1,   0, 0, //
};

// These are coloured copies of the templates, filled by colour_small and colour_arrow. Installed
// shapes point into them, so they must stay static.
std::uint8_t g_small[kSmall * kSmall];
std::uint8_t g_arrow[kArrowWidth * kArrowHeight];

PointerShape g_shape{};
// Reallocated only when the shape's size changes; freed by pointer_release.
std::uint8_t* g_buffer = nullptr; // g_shape.width x g_shape.height
std::uint8_t* g_loaded = nullptr; // the image of pointer_image_load
// When null, the buffer is not composed before the shape is laid over it.
CursorComposeFn g_compose = nullptr;

void colour_small() {
  for (int i = 0; i < kSmall * kSmall; ++i) {
    // Template values other than 15 and 1 get color_table[0], which pointer_set_image installs as
    // this shape's transparent value.
    const int v = kSmallTemplate[i];
    g_small[i] = static_cast<std::uint8_t>(v == 15  ? color_table[0x7FFF]
                                           : v == 1 ? color_table[0x2108]
                                                    : color_table[0]);
  }
}

void colour_arrow() {
  for (int i = 0; i < kArrowWidth * kArrowHeight; ++i) {
    const int v = kArrowTemplate[i];
    // Values other than 1 and 255 are kept as they are. The template's 0 stays 0, which is the
    // transparent value pointer_image_load installs the arrow with.
    g_arrow[i] = static_cast<std::uint8_t>(v == 1 ? color_table[0] : v == 255 ? color_table[0x7FFF] : v);
  }
}

bool shown() {
  return pointer_exists() != 0 && pointer_is_hidden() == 0;
}

void hide_and_refresh() {
  pointer_set_hidden(1);
  Rect rect{};
  pointer_rect(&rect);
  hook_refresh_screen(rect);
}

} // namespace

void pointer_set_compose(CursorComposeFn compose) {
  g_compose = compose;
}

int pointer_set_image(const std::uint8_t* image, int width, int height, int pitch, int hot_x, int hot_y,
                      int transparent) {
  // A null image replaces every argument, so callers may pass zeros, as pointer_image_unload and
  // pointer_install_default do.
  if (image == nullptr) {
    colour_small();
    image = g_small;
    width = height = pitch = kSmall;
    hot_x = hot_y = 1;
    transparent = color_table[0];
  }
  // Checked before anything changes, so a refused shape leaves the cursor untouched.
  if (width <= 0 || height <= 0 || pitch < width)
    return -1;
  // The cursor is hidden under the old shape, so its rectangle is refreshed before the geometry
  // changes. It is shown again with the new shape.
  const bool was_shown = shown();
  if (was_shown)
    hide_and_refresh();
  if (g_buffer == nullptr || width != g_shape.width || height != g_shape.height) {
    auto* buffer = static_cast<std::uint8_t*>(lib_malloc(static_cast<std::size_t>(width) * height));
    // On failure the old shape and buffer are kept, and the cursor reappears as it was.
    if (buffer == nullptr) {
      if (was_shown)
        pointer_show();
      return -1;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(width) * height);
    // The old buffer is freed only once the new one exists.
    lib_free(g_buffer);
    g_buffer = buffer;
  }
  g_shape = PointerShape{image, width, height, pitch, hot_x, hot_y, transparent};
  pointer_set_geometry(width, height, hot_x, hot_y);
  if (was_shown)
    pointer_show();
  return 0;
}

void pointer_show() {
  if (pointer_exists() == 0 || g_buffer == nullptr || g_shape.image == nullptr)
    return;
  Rect rect{};
  pointer_rect(&rect);
  const int w = g_shape.width, h = g_shape.height;
  if (g_compose != nullptr)
    g_compose(g_buffer, w, h, rect);
  // The composed background comes first. Only pixels that differ from transparent overwrite it.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* source = g_shape.image + static_cast<std::size_t>(y) * g_shape.pitch;
    std::uint8_t* dest = g_buffer + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      if (source[x] != g_shape.transparent)
        dest[x] = source[x];
    }
  }
  // Only the part on the screen is copied.
  const Rect& screen = screen_rect();
  // Source offset, destination and copy size start as the whole shape and shrink at each screen
  // edge, whose right and bottom are inclusive. With rect.left -3 and screen.left 0, a 9-wide
  // shape copies columns 3..8 to x 0. With screen.right 639 and dx 635, it copies 5 columns.
  int sx = 0, sy = 0, dx = rect.left, dy = rect.top, cw = w, ch = h;
  if (dx < screen.left) {
    sx = screen.left - dx;
    cw -= sx;
    dx = screen.left;
  }
  if (dy < screen.top) {
    sy = screen.top - dy;
    ch -= sy;
    dy = screen.top;
  }
  if (dx + cw - 1 > screen.right)
    cw = screen.right - dx + 1;
  if (dy + ch - 1 > screen.bottom)
    ch = screen.bottom - dy + 1;
  if (cw > 0 && ch > 0 && cursor_blit != nullptr)
    cursor_blit(g_buffer, w, h, sx, sy, cw, ch, dx, dy);
  // Marked shown even when clipping left nothing to copy. The early return above leaves the flag
  // unchanged.
  pointer_set_hidden(0);
}

void pointer_hide() {
  if (shown())
    hide_and_refresh();
}

void pointer_find_hot_spot(const std::uint8_t* pixels, int width, int height, int* x, int* y) {
  const long count = static_cast<long>(width) * height;
  long i = 0;
  // With width 10 and the first non-zero pixel at index 23, the hot spot is (3, 2).
  while (i < count && pixels[i] == 0)
    ++i;
  *x = static_cast<int>(i % width);
  *y = static_cast<int>(i / width);
}

void pointer_image_load(const Config* settings) {
  // Sensitivity is reset on every load, whatever the outcome.
  pointer_set_sensitivity(1.0);
  const char* name = "";
  if (settings == nullptr || cfg_get_text(*settings, "Startup", "Mouse", name) != 1)
    name = "";
  if (name == nullptr)
    name = "";
  dbg_print("Loading mouse graphic, %s...", name);
  int width = 0, height = 0;
  // pcx_load needs somewhere to put a palette; this one is not used afterwards.
  std::uint8_t palette[768];
  std::uint8_t* image = name[0] != '\0' ? pcx_load(name, &width, &height, palette) : nullptr;
  bool installed = false;
  if (image != nullptr) {
    int hot_x = 0, hot_y = 0;
    pointer_find_hot_spot(image, width, height, &hot_x, &hot_y);
    dbg_print("(hot spot x: %d, y: %d)\n", hot_x, hot_y);
    // Rows are packed, so pitch equals width. 0 is transparent, matching the hot spot search.
    if (pointer_set_image(image, width, height, width, hot_x, hot_y, 0) == 0) {
      // The previous image is freed only after the new one is installed, because the shape points
      // at the previous image until then.
      if (g_loaded != nullptr && g_loaded != image)
        track_free(g_loaded, "mousemgr", __LINE__);
      g_loaded = image;
      installed = true;
    } else {
      // The image was not installed, so nothing refers to it.
      track_free(image, "mousemgr", __LINE__);
    }
  }
  if (!installed) {
    colour_arrow();
    dbg_write("(using default cursor)\n");
    pointer_set_image(g_arrow, kArrowWidth, kArrowHeight, kArrowWidth, 0, 0, 0);
  }
  pointer_show();
}

int pointer_image_unload() {
  pointer_hide();
  // The built-in shape is installed before the loaded image is freed, so the shape never points at
  // freed memory.
  pointer_set_image(nullptr, 0, 0, 0, 0, 0, 0);
  if (g_loaded != nullptr) {
    track_free(g_loaded, "mousemgr", __LINE__);
    g_loaded = nullptr;
  }
  return 1;
}

int pointer_install_default() {
  return pointer_set_image(nullptr, 0, 0, 0, 0, 0, 0);
}

void pointer_release() {
  lib_free(g_buffer);
  g_buffer = nullptr;
  // With the buffer null, pointer_show draws nothing until pointer_set_image allocates a new one.
  g_shape = PointerShape{};
}

PointerShape pointer_shape() {
  return g_shape;
}
