// Composition: the visible parts of the window stack put on the screen (or
// into a picture), each pixel written once by the window that shows there.
// A window's share of a rectangle is the rectangle clipped by every visible
// window above it and, on the screen, by the cursor, which is drawn on top
// afterwards.
//
// With double buffering the stack is composed into the composition buffer
// first, bottom to top, and only the result goes to the screen; that is
// what lets a WIN_TRANSPARENT window show the windows below it.
#include <cstring>

#include "foundation/memory.h"
#include "graphics/mousemgr.h"
#include "platform/blit.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "winsys/button.h"
#include "winsys/rect_list.h"
#include "winsys/window_state.h"

namespace {

// Where composed pixels go: a picture whose first pixel is the screen
// position (origin_x, origin_y), or the screen itself (no pixels).
struct Destination {
  std::uint8_t* pixels;
  int pitch;
  int origin_x;
  int origin_y;
};

constexpr Destination SCREEN{nullptr, 0, 0, 0};

bool cursor_shown() {
  return pointer_exists() != 0 && pointer_is_hidden() == 0;
}

bool cursor_overlaps(const Rect& rect) {
  if (!cursor_shown())
    return false;
  Rect cursor{};
  pointer_rect(&cursor);
  Rect shared{};
  return rect_overlap(cursor, rect, &shared);
}

int width_of(const Rect& r) {
  return r.right - r.left + 1;
}
int height_of(const Rect& r) {
  return r.bottom - r.top + 1;
}

// The screen-sized picture in the background colour, or null.
const std::uint8_t* background_picture() {
  const int width = win_screen_width();
  const int height = win_screen_height();
  if (win_state.background == nullptr) {
    win_state.background = static_cast<std::uint8_t*>(
        lib_malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)));
    win_state.background_filled = -1;
    if (win_state.background == nullptr)
      return nullptr;
  }
  if (win_state.background_filled != win_state.background_color) {
    std::memset(win_state.background, win_state.background_color,
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    win_state.background_filled = win_state.background_color;
  }
  return win_state.background;
}

// Window 0's share: the background colour.
void paint_background(const Rect& node, const Destination& destination) {
  const int w = width_of(node);
  const int h = height_of(node);
  if (destination.pixels != nullptr) {
    blit_fill(destination.pixels +
                  static_cast<std::ptrdiff_t>(node.top - destination.origin_y) * destination.pitch +
                  (node.left - destination.origin_x),
              w, h, destination.pitch, static_cast<std::uint8_t>(win_state.background_color));
    return;
  }
  if (const std::uint8_t* picture = background_picture(); picture != nullptr) {
    screen_blit(picture, win_screen_width(), win_screen_height(), node.left - screen_rect().left,
                node.top - screen_rect().top, w, h, node.left, node.top);
    return;
  }
  // Without the picture, a buffer of the node's size; none, and the node
  // waits for the next refresh.
  auto* buffer =
      static_cast<std::uint8_t*>(lib_malloc(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)));
  if (buffer == nullptr)
    return;
  std::memset(buffer, win_state.background_color, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  screen_blit(buffer, w, h, 0, 0, w, h, node.left, node.top);
  lib_free(buffer);
}

void paint_node(Window& window, const Rect& node, const Destination& destination, bool see_through) {
  if (window.id == 0) {
    paint_background(node, destination);
    return;
  }
  const Rect local{node.left - window.rect.left, node.top - window.rect.top, node.right - window.rect.left,
                   node.bottom - window.rect.top};
  button_draw_all(window, local);
  const int w = width_of(node);
  const int h = height_of(node);
  if (destination.pixels == nullptr) {
    screen_blit(window.buffer, window.width, window.height, local.left, local.top, w, h, node.left, node.top);
    return;
  }
  const std::uint8_t* source =
      window.buffer + static_cast<std::ptrdiff_t>(local.top) * window.width + local.left;
  std::uint8_t* target = destination.pixels +
                         static_cast<std::ptrdiff_t>(node.top - destination.origin_y) * destination.pitch +
                         (node.left - destination.origin_x);
  if (see_through && (window.flags & WIN_TRANSPARENT) != 0)
    window.trans_copy(source, w, h, window.width, target, destination.pitch);
  else
    blit_copy(source, w, h, window.width, target, destination.pitch);
}

// The window's visible share of `area` sent to the destination. With
// `see_through`, transparent windows above do not clip (they are laid over
// afterwards) and a transparent window is copied with its trans_copy.
void paint_window(Window& window, const Rect& area, const Destination& destination, bool see_through,
                  bool clip_cursor) {
  if ((window.flags & WIN_HIDDEN) != 0)
    return;
  Rect start{};
  if (!rect_overlap(window.rect, area, &start))
    return;
  RectNode* list = rect_node_take(start);
  for (int slot = win_slot(window) + 1; slot < win_state.count && list != nullptr; ++slot) {
    const Window* above = win_state.stack[static_cast<std::size_t>(slot)];
    if ((above->flags & WIN_HIDDEN) != 0 || (see_through && (above->flags & WIN_TRANSPARENT) != 0))
      continue;
    rect_list_clip(&list, above->rect);
  }
  if (clip_cursor && list != nullptr) {
    Rect cursor{};
    pointer_rect(&cursor);
    rect_list_clip(&list, cursor);
  }
  for (RectNode* node = list; node != nullptr; node = node->next)
    paint_node(window, node->rect, destination, see_through);
  rect_list_release(list);
}

// Double buffering: the stack within `area` (on screen) composed into the
// composition buffer and sent to the screen around the cursor.
void present_composed(const Rect& area) {
  Rect r{};
  if (!rect_overlap(area, screen_rect(), &r))
    return;
  const Destination composition{win_state.composition, win_screen_width(), screen_rect().left,
                                screen_rect().top};
  for (int slot = 0; slot < win_state.count; ++slot)
    paint_window(*win_state.stack[static_cast<std::size_t>(slot)], r, composition, true, false);
  RectNode* list = rect_node_take(r);
  if (cursor_shown() && list != nullptr) {
    Rect cursor{};
    pointer_rect(&cursor);
    rect_list_clip(&list, cursor);
  }
  for (RectNode* node = list; node != nullptr; node = node->next) {
    const Rect& n = node->rect;
    screen_blit(win_state.composition, win_screen_width(), win_screen_height(), n.left - screen_rect().left,
                n.top - screen_rect().top, width_of(n), height_of(n), n.left, n.top);
  }
  rect_list_release(list);
}

} // namespace

void win_refresh(Window& window, const Rect& rect, std::uint8_t* target) {
  if (!win_state.initialised || (window.flags & WIN_HIDDEN) != 0)
    return;
  if (target != nullptr) {
    paint_window(window, rect, Destination{target, width_of(rect), rect.left, rect.top},
                 win_double_buffered(), false);
    return;
  }
  if (win_double_buffered()) {
    Rect r{};
    if (rect_overlap(window.rect, rect, &r)) {
      present_composed(r);
      if (!win_state.in_full_refresh && cursor_overlaps(r))
        pointer_show();
    }
    return;
  }
  paint_window(window, rect, SCREEN, false, cursor_shown());
  if (!win_state.in_full_refresh && cursor_overlaps(rect))
    pointer_show();
}

void win_refresh_screen_rect(const Rect& rect, std::uint8_t* target) {
  if (!win_state.initialised || win_state.count == 0 || rect.right < rect.left || rect.bottom < rect.top)
    return;
  const bool outer_full_refresh = win_state.in_full_refresh;
  win_state.in_full_refresh = true;
  if (target != nullptr) {
    const Destination picture{target, width_of(rect), rect.left, rect.top};
    for (int slot = 0; slot < win_state.count; ++slot)
      paint_window(*win_state.stack[static_cast<std::size_t>(slot)], rect, picture, win_double_buffered(),
                   false);
  } else if (win_double_buffered()) {
    present_composed(rect);
  } else {
    const bool clip_cursor = cursor_shown();
    for (int slot = 0; slot < win_state.count; ++slot)
      paint_window(*win_state.stack[static_cast<std::size_t>(slot)], rect, SCREEN, false, clip_cursor);
  }
  win_state.in_full_refresh = outer_full_refresh;
  if (target == nullptr && !outer_full_refresh && cursor_overlaps(rect))
    pointer_show();
}

void win_refresh_screen(const Rect& rect) {
  if (win_state.initialised)
    win_refresh_screen_rect(rect, nullptr);
}

void win_compose_under_cursor(std::uint8_t* target) {
  if (target == nullptr)
    return;
  Rect cursor{};
  pointer_rect(&cursor);
  win_refresh_screen_rect(cursor, target);
}

void win_release_background() {
  lib_free(win_state.background);
  win_state.background = nullptr;
  win_state.background_filled = -1;
}
