// The status bar: an empty picture drawn whole with the leftmost `fill`
// columns of a full picture of the same size over it.
#include <algorithm>
#include <cstdlib>

#include "foundation/debug.h"
#include "foundation/track_memory.h"
#include "graphics/datafile.h"
#include "platform/blit.h"
#include "winsys/named_window.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

struct StatusBar {
  std::uint8_t* empty_picture;
  std::uint8_t* full_picture;
  int window;
  int x, y;
  int width, height;
  int fill;
  int start, end;
};

StatusBar bar{};
bool active = false;
// The fill the window shows, or -1 when the bar has not been drawn since
// it was made. The installer sets the bar after every block it copies,
// while the fill moves by a column only every few hundred blocks; a set
// that leaves the fill where it is draws nothing, and one that moves it
// draws only the columns between the two fills.
int shown_fill = -1;

// Fractions outside 0..1 and positions outside the bar show an empty or a
// full bar rather than columns that are not there.
int clamp_columns(long long columns) {
  if (columns < 0)
    return 0;
  if (columns > bar.width)
    return bar.width;
  return static_cast<int>(columns);
}

int truncate_product(float width, float fraction) {
  const double product = static_cast<double>(width) * static_cast<double>(fraction);
  if (!(product > -1e12 && product < 1e12)) // NaN and huge values
    return product > 0 ? bar.width : 0;
  return static_cast<int>(product);
}

void draw() {
  std::uint8_t* pixels = win_get_buffer(bar.window);
  const int window_width = win_get_width(bar.window);
  const int window_height = win_get_height(bar.window);
  // Only a bar wholly inside its window is drawn: the copies do not clip.
  if (pixels == nullptr || bar.x < 0 || bar.y < 0 || bar.x + bar.width > window_width ||
      bar.y + bar.height > window_height)
    return;
  const int fill = clamp_columns(bar.fill);
  int from = 0;
  int to = bar.width;
  if (shown_fill >= 0) {
    from = std::min(fill, shown_fill);
    to = std::max(fill, shown_fill);
  }
  shown_fill = fill;
  if (from == to)
    return;
  std::uint8_t* target = pixels + static_cast<std::ptrdiff_t>(bar.y) * window_width + bar.x + from;
  // Columns left of the fill come from the full picture, the others from
  // the empty one.
  const int full_end = std::clamp(fill, from, to);
  if (full_end > from)
    blit_copy(bar.full_picture + from, full_end - from, bar.height, bar.width, target, window_width);
  if (to > full_end)
    blit_copy(bar.empty_picture + full_end, to - full_end, bar.height, bar.width, target + (full_end - from),
              window_width);
  win_redraw_rect(bar.window, Rect{bar.x + from, bar.y, bar.x + to - 1, bar.y + bar.height - 1});
}

} // namespace

int status_bar_active() {
  return active ? 1 : 0;
}

void status_bar_delete(const char*, const char*, int) {
  if (bar.empty_picture != nullptr)
    track_free(bar.empty_picture, "status_bar", __LINE__);
  if (bar.full_picture != nullptr)
    track_free(bar.full_picture, "status_bar", __LINE__);
  bar = StatusBar{};
  active = false;
  shown_fill = -1;
}

void status_bar_create(const char* name, int window, const char* full_picture, const char* empty_picture,
                       int x, int y, const char* module, int line) {
  status_bar_delete(name, module, line);
  if (full_picture == nullptr || empty_picture == nullptr)
    return;
  int full_width = 0;
  int full_height = 0;
  int empty_width = 0;
  int empty_height = 0;
  bar.full_picture = image_load(full_picture, &full_width, &full_height);
  bar.empty_picture = image_load(empty_picture, &empty_width, &empty_height);
  // Without both pictures there is nothing to draw from: no bar.
  if (bar.full_picture == nullptr || bar.empty_picture == nullptr) {
    status_bar_delete(name, module, line);
    dbg_print("status bar picture not loaded\n");
    return;
  }
  if (full_width != empty_width || full_height != empty_height) {
    status_bar_delete(name, module, line);
    dbg_print("status bar dimensions not the same\n");
    return;
  }
  if (x == -1 || y == -1) {
    Rect screen{};
    named_win_get_rect(screen);
    if (x == -1)
      x = (screen.right - full_width) / 2;
    if (y == -1)
      y = screen.bottom - full_height - 50;
  }
  bar.window = window;
  bar.x = x;
  bar.y = y;
  bar.width = full_width;
  bar.height = full_height;
  active = true;
}

void status_bar_set(const char*, int position, int end, const char*, int) {
  if (!active)
    return;
  bar.fill = bar.start = clamp_columns(position);
  bar.end = clamp_columns(end);
  draw();
}

void status_bar_set_range(const char*, float a, float b, const char*, int) {
  if (!active)
    return;
  const auto width = static_cast<float>(bar.width);
  bar.fill = bar.start = clamp_columns(truncate_product(width, a));
  bar.end = clamp_columns(truncate_product(width, b));
  draw();
}

void status_bar_step(const char*, float t, const char*, int) {
  if (!active)
    return;
  const auto span = static_cast<float>(bar.end - bar.start);
  bar.fill = clamp_columns(bar.start + static_cast<long long>(truncate_product(span, t)));
  draw();
}

void status_bar_get(const char*, int* fill, int* start, int* end, const char*, int) {
  const bool present = active;
  if (fill != nullptr)
    *fill = present ? bar.fill : -1;
  if (start != nullptr)
    *start = present ? bar.start : -1;
  if (end != nullptr)
    *end = present ? bar.end : -1;
}

void status_bar_put(const char*, int fill, int start, int end, const char*, int) {
  if (!active)
    return;
  bar.fill = clamp_columns(fill);
  bar.start = clamp_columns(start);
  bar.end = clamp_columns(end);
  shown_fill = -1;
}
