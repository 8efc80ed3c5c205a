// Drawing into window buffers: fills, text, lines, boxes and bevels. None
// of it touches the screen unless asked to (TEXT_REDRAW). Every operation
// keeps to its window's buffer: areas are cut to the window, and a line or
// frame that reaches outside is drawn through a scratch picture and only its
// pixels inside the window are kept.
#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/memory.h"
#include "graphics/color.h"
#include "graphics/text.h"
#include "platform/blit.h"
#include "winsys/window_state.h"

namespace {

// The largest scratch picture a line or frame reaching outside its window
// may take; bigger ones are not drawn.
constexpr long long SCRATCH_LIMIT = 1LL << 24;

// A resolved colour as a palette index, or -1 when it draws nothing.
int palette_index(int color) {
  const int resolved = win_resolve_color(color);
  return resolved >= 0 && resolved < 256 ? resolved : -1;
}

// Draws a primitive whose pixels lie within `box` (window coordinates) with
// `draw` (buffer, pitch, offset x, offset y), keeping to the window: straight
// into the buffer when the box lies inside, else through a scratch picture
// where only the pixels the primitive set (non-zero marks 1 and 2 stand for
// `first` and `second`) are copied into the window.
template <typename Draw> void draw_kept(Window& window, Rect box, int first, int second, Draw draw) {
  if (box.left >= 0 && box.top >= 0 && box.right < window.width && box.bottom < window.height) {
    draw(window.buffer, window.width, 0, 0, static_cast<std::uint8_t>(first),
         static_cast<std::uint8_t>(second));
    return;
  }
  const long long w = static_cast<long long>(box.right) - box.left + 1;
  const long long h = static_cast<long long>(box.bottom) - box.top + 1;
  if (w <= 0 || h <= 0 || w * h > SCRATCH_LIMIT || box.right < 0 || box.bottom < 0 ||
      box.left >= window.width || box.top >= window.height)
    return;
  auto* scratch = static_cast<std::uint8_t*>(lib_malloc(static_cast<std::size_t>(w * h)));
  if (scratch == nullptr)
    return;
  std::memset(scratch, 0, static_cast<std::size_t>(w * h));
  draw(scratch, static_cast<int>(w), -box.left, -box.top, 1, 2);
  for (int y = std::max(box.top, 0); y <= std::min(box.bottom, window.height - 1); ++y) {
    const std::uint8_t* row = scratch + (y - box.top) * w;
    std::uint8_t* out = window.buffer + static_cast<std::ptrdiff_t>(y) * window.width;
    for (int x = std::max(box.left, 0); x <= std::min(box.right, window.width - 1); ++x) {
      const std::uint8_t mark = row[x - box.left];
      if (mark != 0)
        out[x] = static_cast<std::uint8_t>(mark == 1 ? first : second);
    }
  }
  lib_free(scratch);
}

} // namespace

int win_resolve_color(int color) {
  const int low = color & 0xFFFF;
  const int high = static_cast<int>(static_cast<unsigned>(color) & 0xFFFF0000u);
  if (low == COLOR_PATTERN) {
    if (win_state.pattern != nullptr)
      return color;
    return high | color_table[win_state.system_colors[0] & 0x7FFF];
  }
  if (low >= COLOR_SYS_1 && low <= COLOR_SYS_6)
    return high | color_table[win_state.system_colors[static_cast<std::size_t>(low - COLOR_SYS_1)] & 0x7FFF];
  return color;
}

void win_fill_rect(int id, int x, int y, int width, int height, int color) {
  Window* window = win_lookup(id);
  if (window == nullptr || window->buffer == nullptr)
    return;
  // Only the part inside the window is filled.
  const long long left = std::max(x, 0);
  const long long top = std::max(y, 0);
  const long long right = std::min(static_cast<long long>(x) + width, static_cast<long long>(window->width));
  const long long bottom =
      std::min(static_cast<long long>(y) + height, static_cast<long long>(window->height));
  if (left >= right || top >= bottom)
    return;
  const int w = static_cast<int>(right - left);
  const int h = static_cast<int>(bottom - top);
  std::uint8_t* at = window->buffer + top * window->width + left;
  if ((color & 0xFFFF) == COLOR_PATTERN && win_state.pattern != nullptr) {
    const BlitTexture texture{static_cast<std::int16_t>(win_state.pattern_width),
                              static_cast<std::int16_t>(win_state.pattern_height), win_state.pattern};
    blit_tile(at, w, h, window->width, texture, static_cast<int>(left) + window->pattern_x,
              static_cast<int>(top) + window->pattern_y);
    return;
  }
  const int index = palette_index(color);
  if (index < 0)
    return;
  blit_fill(at, w, h, window->width, static_cast<std::uint8_t>(index));
}

void win_print_text(int id, const char* text, int width, int x, int y, int color) {
  Window* window = win_lookup(id);
  if (window == nullptr || window->buffer == nullptr || text == nullptr || x < 0 || y < 0)
    return;
  if (width == 0)
    width = (color & TEXT_FIXED_WIDTH) != 0 ? font_fixed_width(text) : font_text_width(text);
  // Sums in 64 bits: a position near the int range must not wrap round
  // and pass the checks.
  if (static_cast<long long>(x) + width > window->width) {
    if ((color & TEXT_CUT_TO_FIT) == 0)
      return;
    width = window->width - x;
  }
  const int line_height = font_line_height();
  if (width <= 0 || line_height <= 0 || static_cast<long long>(y) + line_height > window->height)
    return;
  if ((color & TEXT_NO_FILL) == 0)
    win_fill_rect(id, x, y, width, line_height, window->color);
  // The font's shadow lies one pixel below and right of the text; on the
  // window's last row or column it would land past the buffer, so there
  // the text goes without it.
  if ((color & TEXT_SHADOW) != 0 && (static_cast<long long>(y) + line_height >= window->height ||
                                     static_cast<long long>(x) + width >= window->width))
    color &= ~static_cast<int>(TEXT_SHADOW);
  font_draw_text(window->buffer + static_cast<std::ptrdiff_t>(y) * window->width + x, text, width,
                 window->width, static_cast<std::uint32_t>(win_resolve_color(color)));
  if ((color & TEXT_REDRAW) != 0)
    win_redraw_rect(id, Rect{x, y, x + width - 1, y + line_height - 1});
}

void win_print_lines(int id, const char* const* lines, int count, int width, int x, int y, int color) {
  if (win_lookup(id) == nullptr || lines == nullptr)
    return;
  const int line_height = font_line_height();
  for (int i = 0; i < count; ++i) {
    // A line whose place lies beyond the int range cannot touch the window.
    const long long place = static_cast<long long>(y) + static_cast<long long>(i) * line_height;
    if (place < INT_MIN || place > static_cast<long long>(INT_MAX) - line_height)
      continue;
    const int line_y = static_cast<int>(place);
    if (lines[i] != nullptr && lines[i][0] != '\0') {
      win_print_text(id, lines[i], width, x, line_y, color);
    } else if (width != 0) {
      // An etched separator across the width: dark, and light below it.
      const int middle = line_y + line_height / 2;
      win_fill_rect(id, x, middle, width, 1, COLOR_SYS_3);
      win_fill_rect(id, x, middle + 1, width, 1, COLOR_SYS_2);
    }
  }
}

void win_draw_line(int id, int x1, int y1, int x2, int y2, int color) {
  Window* window = win_lookup(id);
  const int index = palette_index(color);
  if (window == nullptr || window->buffer == nullptr || index < 0)
    return;
  const Rect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  draw_kept(*window, box, index, index,
            [&](std::uint8_t* buffer, int pitch, int dx, int dy, std::uint8_t c, std::uint8_t) {
              blit_line(buffer, pitch, x1 + dx, y1 + dy, x2 + dx, y2 + dy, c);
            });
}

void win_draw_box(int id, int ulx, int uly, int lrx, int lry, int color) {
  Window* window = win_lookup(id);
  const int index = palette_index(color);
  if (window == nullptr || window->buffer == nullptr || index < 0)
    return;
  const Rect box{std::min(ulx, lrx), std::min(uly, lry), std::max(ulx, lrx), std::max(uly, lry)};
  draw_kept(*window, box, index, index,
            [&](std::uint8_t* buffer, int pitch, int dx, int dy, std::uint8_t c, std::uint8_t) {
              blit_frame(buffer, pitch, box.left + dx, box.top + dy, box.right + dx, box.bottom + dy, c);
            });
}

void win_bevel_frame(int id, int ulx, int uly, int lrx, int lry, int light, int dark) {
  Window* window = win_lookup(id);
  const int light_index = palette_index(light);
  const int dark_index = palette_index(dark);
  if (window == nullptr || window->buffer == nullptr || light_index < 0 || dark_index < 0)
    return;
  const Rect box{std::min(ulx, lrx), std::min(uly, lry), std::max(ulx, lrx), std::max(uly, lry)};
  draw_kept(*window, box, light_index, dark_index,
            [&](std::uint8_t* buffer, int pitch, int dx, int dy, std::uint8_t l, std::uint8_t d) {
              blit_bevel_frame(buffer, pitch, ulx + dx, uly + dy, lrx + dx, lry + dy, l, d);
            });
}
