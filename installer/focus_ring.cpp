/*
 * Keeps a fixed table of up to FOCUS_SLOTS named rectangles with key handlers, plus the current
 * index, all in module-level state shared by every call. focus_init must run once the target
 * window is current, because it records that window's width and looks up the frame colours. Frames
 * are drawn straight into the current window's buffer, one byte per pixel, as a palette index.
 * focus_add draws frames, focus_select and its wrappers move the highlight, and focus_mouse turns
 * a click into a selection before passing the key to the current handler.
 */
#include "installer/focus_ring.h"

#include <array>
#include <cstdint>

#include "graphics/color.h"
#include "os/ascii.h"
#include "platform/mouse.h"
#include "platform/rect.h"
#include "winsys/named_window.h"

namespace {

struct FocusSlot {
  // -1 marks a free slot.
  int id = -1; // the slot's own index while in use
  std::array<char, FOCUS_NAME_SIZE> name{};
  int x = 0, y = 0, w = 0, h = 0;
  FocusHandler handler = nullptr;
};

struct Rgb5 {
  int r, g, b;
};

std::array<FocusSlot, FOCUS_SLOTS> slots{};
int count = 0;
int current = -1;
Rgb5 highlight{31, 31, 11};
int highlight_index = 0;
int normal_index = 0;
int window_width = 0;

int palette_index(const Rgb5& c) {
  // Each component is masked to 5 bits and red is packed highest: the default (31, 31, 11) gives
  // 0x7C00 + 0x3E0 + 0xB = 0x7FEB.
  return color_rgb_to_index(((c.r & 31) << 10) | ((c.g & 31) << 5) | (c.b & 31));
}

bool same_name(const char* a, const char* b) {
  // At most 32 characters are compared, so names that agree in their first 32 match.
  for (std::size_t i = 0; i < FOCUS_NAME_SIZE - 1; ++i) {
    if (os::ascii_lower(a[i]) != os::ascii_lower(b[i]))
      return false;
    if (a[i] == '\0')
      return true;
  }
  return true;
}

void copy_name(std::array<char, FOCUS_NAME_SIZE>& to, const char* from) {
  std::size_t n = 0;
  // Longer names are cut to 32 characters.
  for (; n + 1 < to.size() && from[n] != '\0'; ++n)
    to[n] = from[n];
  to[n] = '\0';
}

// The outline from (x, y) to (x + w, y + h) in the ring's window, clipped
// to the window's buffer, then put on the screen.
void draw_frame(const FocusSlot& s, int color) {
  std::uint8_t* buffer = named_win_get_buffer();
  const int height = named_win_height();
  // The width is the one recorded at focus_init; the height is read at each draw.
  const int width = window_width;
  if (buffer == nullptr || width <= 0 || height <= 0)
    return;
  auto put = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < width && py < height)
      buffer[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)] =
          static_cast<std::uint8_t>(color);
  };
  // The frame covers x to x+w inclusive, so w = 10 draws 11 columns. The mouse hit test accepts x
  // to x+9.
  for (int px = s.x; px <= s.x + s.w; ++px) {
    put(px, s.y);
    put(px, s.y + s.h);
  }
  for (int py = s.y; py <= s.y + s.h; ++py) {
    put(s.x, py);
    put(s.x + s.w, py);
  }
  named_win_redraw_rect(s.x, s.y, s.x + s.w, s.y + s.h);
}

int find(const char* name) {
  if (name == nullptr)
    return -1;
  for (int i = 0; i < FOCUS_SLOTS; ++i)
    if (slots[static_cast<std::size_t>(i)].id >= 0 &&
        same_name(slots[static_cast<std::size_t>(i)].name.data(), name))
      return i;
  return -1;
}

} // namespace

void focus_init() {
  slots.fill(FocusSlot{});
  count = 0;
  current = -1;
  window_width = named_win_width();
  normal_index = palette_index(Rgb5{0, 0, 0});
  highlight_index = palette_index(highlight);
}

int focus_set_highlight_color(int r, int g, int b) {
  highlight = Rgb5{r, g, b};
  highlight_index = palette_index(highlight);
  return 1;
}

int focus_add(const char* name, int x, int y, int w, int h, FocusHandler handler) {
  if (name == nullptr)
    return -1;
  int index = find(name);
  if (index >= 0) {
    // Freeing the same-name slot lowers the count, so the increment below leaves it unchanged.
    focus_remove(name);
  } else {
    for (int i = 0; i < FOCUS_SLOTS && index < 0; ++i)
      if (slots[static_cast<std::size_t>(i)].id < 0)
        index = i;
    if (index < 0)
      return -1;
  }
  FocusSlot& s = slots[static_cast<std::size_t>(index)];
  s.id = index;
  copy_name(s.name, name);
  s.x = x;
  s.y = y;
  s.w = w;
  s.h = h;
  s.handler = handler;
  ++count;
  draw_frame(s, normal_index);
  // Only a control landing in slot 0 becomes current here; a control added to another slot while
  // slot 0 is empty does not.
  if (index == 0) {
    current = 0;
    draw_frame(s, highlight_index);
  }
  return index;
}

int focus_remove(const char* name) {
  const int index = find(name);
  if (index < 0)
    return -1;
  // Nothing is redrawn, so the old frame stays on screen.
  slots[static_cast<std::size_t>(index)] = FocusSlot{};
  --count;
  return count;
}

int focus_clear() {
  slots.fill(FocusSlot{});
  count = 0;
  current = -1;
  return 1;
}

int focus_select(int index) {
  // With an empty ring nothing changes, and the result may be -1.
  if (count <= 0)
    return current;
  // Wrapping uses the count, not FOCUS_SLOTS: with 3 controls, -1 becomes 2 and 3 becomes 0. If
  // slots have gaps, the chosen index may name a free slot; nothing is drawn for it and
  // focus_current_name then gives null.
  if (index < 0)
    index = count - 1;
  else if (index >= count)
    index = 0;
  if (index != current) {
    if (current >= 0 && slots[static_cast<std::size_t>(current)].id >= 0)
      draw_frame(slots[static_cast<std::size_t>(current)], normal_index);
    FocusSlot& s = slots[static_cast<std::size_t>(index)];
    if (s.id >= 0)
      draw_frame(s, highlight_index);
    current = index;
  }
  return current;
}

int focus_prev() {
  return focus_select(current - 1);
}

int focus_next() {
  return focus_select(current + 1);
}

int focus_select_name(const char* name) {
  if (name == nullptr)
    return -1;
  // Only the first count slots are searched.
  for (int i = 0; i < count; ++i)
    if (slots[static_cast<std::size_t>(i)].id >= 0 &&
        same_name(slots[static_cast<std::size_t>(i)].name.data(), name))
      return focus_select(i);
  return -1;
}

const char* focus_current_name() {
  if (current < 0 || slots[static_cast<std::size_t>(current)].id < 0)
    return nullptr;
  return slots[static_cast<std::size_t>(current)].name.data();
}

int focus_mouse(int key) {
  if ((pointer_buttons() & MOUSE_LEFT_DOWN) != 0) {
    int mx = 0, my = 0;
    pointer_position(&mx, &my);
    Rect r{};
    if (named_win_get_rect(r) != 0) {
      // The pointer is moved into window coordinates: with the window's left at 100, a click at
      // 130 tests x = 30.
      mx -= r.left;
      my -= r.top;
    }
    for (int i = 0; i < FOCUS_SLOTS; ++i) {
      const FocusSlot& s = slots[static_cast<std::size_t>(i)];
      if (s.id >= 0 && mx >= s.x && mx < s.x + s.w && my >= s.y && my < s.y + s.h) {
        focus_select(i);
        break;
      }
    }
  }
  // The handler gets the key on every pass, whether or not a click happened.
  if (current < 0)
    return 0;
  const FocusSlot& s = slots[static_cast<std::size_t>(current)];
  if (s.id < 0 || s.handler == nullptr)
    return 0;
  return s.handler(key);
}

int focus_count() {
  return count;
}

int focus_current() {
  return current;
}

int focus_highlight_index() {
  return highlight_index;
}

int focus_normal_index() {
  return normal_index;
}
