// Named buttons: Buttons with pictures of their own, found by name in the
// current named window, whose mouse activity is routed to one callback with
// an event number.
#include "winsys/named_button.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/memory.h"
#include "graphics/color.h"
#include "graphics/text.h"
#include "winsys/button.h"
#include "winsys/named_state.h"
#include "winsys/named_window.h"
#include "winsys/window_manager.h"

namespace {

// Edge intensities of the plates of buttons that are not transparent.
constexpr int PLATE_LIGHT_EDGE = 89;
constexpr int PLATE_DARK_EDGE = 44;

// Linear search by name among the entry's buttons, compared over at most NAMED_BUTTON_NAME_SIZE
// characters.
NamedButton* find(NamedWindow& entry, const char* name) {
  for (int i = 0; i < entry.button_count; ++i)
    if (named_name_matches(entry.buttons[i].name, NAMED_BUTTON_NAME_SIZE, name))
      return &entry.buttons[i];
  return nullptr;
}

NamedButton* find_current(const char* name) {
  // Returns null when there is no current named window.
  NamedWindow* entry = named_win_current();
  return entry != nullptr ? find(*entry, name) : nullptr;
}

void free_pictures(NamedButton& b) {
  // All six buffers are freed and nulled, so the element no longer points at released memory.
  for (std::uint8_t** p :
       {&b.down_picture, &b.up_picture, &b.hover_picture, &b.spare_picture, &b.spare_data, &b.spare_mask}) {
    lib_free(*p);
    *p = nullptr;
  }
}

std::uint8_t* new_picture(int width, int height) {
  // Allocates width times height bytes, one byte per pixel, computed in size_t and zero-filled.
  // Returns null on failure.
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  auto* picture = static_cast<std::uint8_t*>(lib_malloc(size));
  if (picture != nullptr)
    std::memset(picture, 0, size);
  return picture;
}

// A plain plate in the window's colour with one-pixel edges darkened from
// that colour: the lighter edge top and left when raised, bottom and right
// when sunken.
void draw_plate(std::uint8_t* picture, int width, int height, int base, bool raised) {
  const auto fill = static_cast<std::uint8_t>(base);
  const std::uint8_t light = intensity_table[fill][PLATE_LIGHT_EDGE];
  const std::uint8_t dark = intensity_table[fill][PLATE_DARK_EDGE];
  const std::uint8_t top_left = raised ? light : dark;
  const std::uint8_t bottom_right = raised ? dark : light;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t colour = fill;
      // Bottom and right are tested first, so the bottom-left and top-right corner pixels take the
      // bottom-right colour.
      if (y == height - 1 || x == width - 1)
        colour = bottom_right;
      else if (y == 0 || x == 0)
        colour = top_left;
      picture[static_cast<std::ptrdiff_t>(y) * width + x] = colour;
    }
  }
}

// Nearest pixel with 16.16 steps; a source of the same size is copied.
void scale_into(std::uint8_t* target, int width, int height, const std::uint8_t* source, int source_width,
                int source_height, int source_pitch) {
  // A 100-pixel source into 50 pixels gives a step of 2 << 16, so target column x takes source
  // column 2x. Equal sizes give exactly 1 << 16, which is a straight copy.
  const long long step_x = (static_cast<long long>(source_width) << 16) / width;
  const long long step_y = (static_cast<long long>(source_height) << 16) / height;
  for (int y = 0; y < height; ++y) {
    // Clamping keeps rounding from reading past the source's last row; the column index is clamped
    // the same way.
    const long long sy = std::min<long long>((y * step_y) >> 16, source_height - 1);
    const std::uint8_t* row = source + sy * source_pitch;
    for (int x = 0; x < width; ++x)
      target[static_cast<std::ptrdiff_t>(y) * width + x] =
          row[std::min<long long>((x * step_x) >> 16, source_width - 1)];
  }
}

// After the pictures changed: the hit mask of a transparent button follows
// its up picture, and the Button shows the new pictures from its next draw.
void hand_over(NamedButton& b) {
  // Must run after every picture change, because the Button keeps only the pointers.
  if ((b.flags & BUTTON_TRANSPARENT) != 0)
    button_set_mask(b.button, b.up_picture);
  button_set_images(b.button, b.up_picture, b.down_picture, b.hover_picture, 0);
}

void draw_label(std::uint8_t* picture, int width, int height, const char* text, int offset_x, int offset_y) {
  // The measured size plus one; empty text or a size beyond 1 << 20 draws nothing.
  const long long tw = static_cast<long long>(font_text_width(text)) + 1;
  const long long th = static_cast<long long>(font_line_height()) + 1;
  if (tw <= 1 || th <= 1 || tw > 1 << 20 || th > 1 << 20)
    return;
  // Centres the text and then shifts it. For a 60 by 20 picture with text width 29 and line height
  // 11, tw is 30, th is 12, x is 15 and y is 4.
  const long long x = std::max<long long>((width - tw) / 2 + offset_x, 0);
  const long long y = std::max<long long>((height - th) / 2 + offset_y, 0);
  // Columns and rows are clipped to the picture's right and bottom edges.
  const long long columns = std::min<long long>(tw, width - x);
  const long long rows = std::min<long long>(th, height - y);
  // One spare column and row for a shadow reaching past the measured text.
  const long long pitch = tw + 1;
  const auto size = static_cast<std::size_t>(pitch * (th + 1));
  auto* scratch = static_cast<std::uint8_t*>(lib_malloc(size));
  if (scratch == nullptr)
    return;
  std::memset(scratch, 0, size);
  // The scratch area is seeded with the picture area under the text before the text is drawn into
  // it.
  if (picture != nullptr)
    for (long long r = 0; r < rows; ++r)
      std::memcpy(scratch + r * pitch, picture + (y + r) * width + x,
                  static_cast<std::size_t>(std::max(columns, 0LL)));
  font_draw_text(scratch, text, static_cast<int>(tw), static_cast<int>(pitch),
                 static_cast<std::uint32_t>(named_win_text_color() | named_win_get_text_flags()));
  // Only nonzero scratch pixels are copied back, so zero pixels leave the picture unchanged.
  if (picture != nullptr)
    for (long long r = 0; r < rows; ++r)
      for (long long c = 0; c < columns; ++c)
        if (scratch[r * pitch + c] != 0)
          picture[(y + r) * width + x + c] = scratch[r * pitch + c];
  lib_free(scratch);
}

NamedButton* element_of(int button_id, int window) {
  // Looks up a Button id among the buttons of the named window that holds the given window.
  NamedWindow* entry = named_win_entry_of_window(window);
  if (entry == nullptr)
    return nullptr;
  for (int i = 0; i < entry->button_count; ++i)
    if (entry->buttons[i].button == button_id)
      return &entry->buttons[i];
  return nullptr;
}

void route(int button_id, int event) {
  // Events are ignored for buttons that have no named element or no callback.
  const NamedButton* b = element_of(button_id, button_window(button_id));
  if (b != nullptr && b->callback != nullptr)
    b->callback(b->callback_arg, event);
}

void route_right(int button_id, int event) {
  // The window whose buttons took the input last holds the button.
  const NamedButton* b = element_of(button_id, button_last_window());
  if (b == nullptr)
    b = element_of(button_id, button_window(button_id));
  if (b != nullptr && b->right_callback != nullptr)
    b->right_callback(b->right_callback_arg, event);
}

// These adapters drop the Button's second argument and turn each event into a NAMED_BUTTON event
// number.
void on_enter(int id, int) {
  route(id, NAMED_BUTTON_ENTER);
}
void on_exit(int id, int) {
  route(id, NAMED_BUTTON_EXIT);
}
void on_down(int id, int) {
  route(id, NAMED_BUTTON_PRESS);
}
void on_up(int id, int) {
  route(id, NAMED_BUTTON_RELEASE);
}
void on_right_down(int id, int) {
  route_right(id, NAMED_BUTTON_RIGHT_PRESS);
}
void on_right_up(int id, int) {
  route_right(id, NAMED_BUTTON_RIGHT_RELEASE);
}

void remove_element(NamedWindow& entry, NamedButton* b) {
  // Later elements shift down by one, so any pointer into the array is invalid afterwards. An
  // empty array is freed and set to null.
  const auto at = b - entry.buttons;
  std::memmove(b, b + 1, sizeof(NamedButton) * static_cast<std::size_t>(entry.button_count - at - 1));
  --entry.button_count;
  if (entry.button_count == 0) {
    lib_free(entry.buttons);
    entry.buttons = nullptr;
  }
}

} // namespace

int named_button_add(const char* name, int x, int y, int width, int height, unsigned flags) {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  // Position and size are scaled by the window's factors before any check.
  x = named_scale(x, entry->scale_x);
  y = named_scale(y, entry->scale_y);
  width = named_scale(width, entry->scale_x);
  height = named_scale(height, entry->scale_y);
  NamedButton* b = find(*entry, name);
  // An existing name is rebuilt in its own slot, keeping its order, after its Button and pictures
  // are released. A new name grows the array by one.
  if (b != nullptr) {
    button_delete(b->button);
    free_pictures(*b);
  } else {
    // The size check applies only to new names. An existing button given a non-positive size has
    // no pictures made, and the picture check below removes it.
    if (width <= 0 || height <= 0)
      return 0;
    auto* grown = static_cast<NamedButton*>(lib_realloc(
        entry->buttons, sizeof(NamedButton) * (static_cast<std::size_t>(entry->button_count) + 1)));
    if (grown == nullptr)
      return 0;
    entry->buttons = grown;
    b = &entry->buttons[entry->button_count++];
  }
  *b = NamedButton{};
  named_copy_name(b->name, sizeof b->name, name);
  b->button = -1;
  b->width = width;
  b->height = height;
  b->x = x;
  b->y = y;
  b->flags = flags;
  if (width > 0 && height > 0) {
    b->up_picture = new_picture(width, height);
    b->down_picture = new_picture(width, height);
  }
  // After a failed allocation or Button creation the element is removed, including one that
  // existed before this call.
  if (b->up_picture == nullptr || b->down_picture == nullptr) {
    free_pictures(*b);
    remove_element(*entry, b);
    return 0;
  }
  // Opaque buttons get a raised up plate and a sunken down plate. Transparent buttons keep
  // all-zero pictures.
  if ((flags & BUTTON_TRANSPARENT) == 0) {
    const int base = win_resolve_color(entry->color) & 0xFF;
    draw_plate(b->up_picture, width, height, base, true);
    draw_plate(b->down_picture, width, height, base, false);
  }
  b->button = button_create_image(entry->window, x, y, width, height, -1, -1, -1, -1, b->up_picture,
                                  b->down_picture, nullptr, flags | BUTTON_CALLER_IMAGES);
  if (b->button < 0) {
    free_pictures(*b);
    remove_element(*entry, b);
    return 0;
  }
  button_set_callbacks(b->button, on_enter, on_exit, on_down, on_up);
  b->state |= 1;
  // A transparent button's hit mask follows its up picture.
  if ((flags & BUTTON_TRANSPARENT) != 0)
    button_set_mask(b->button, b->up_picture);
  return 1;
}

int named_button_set_pictures(const char* name, const std::uint8_t* down, const std::uint8_t* up,
                              const std::uint8_t* hover, int source_width, int source_height,
                              int source_pitch) {
  // Each non-null source is scaled to the button's size; a null source leaves its picture as it
  // is. The source sizes are checked only when some source is given.
  NamedButton* b = find_current(name);
  if (b == nullptr)
    return 0;
  const bool any = down != nullptr || up != nullptr || hover != nullptr;
  if (any && (source_width <= 0 || source_height <= 0 || source_pitch < source_width))
    return 0;
  // The hover picture is allocated the first time one is supplied.
  if (hover != nullptr && b->hover_picture == nullptr) {
    b->hover_picture = new_picture(b->width, b->height);
    if (b->hover_picture == nullptr)
      return 0;
  }
  const std::array<std::pair<const std::uint8_t*, std::uint8_t*>, 3> kinds{
      {{down, b->down_picture}, {up, b->up_picture}, {hover, b->hover_picture}}};
  for (const auto& [source, own] : kinds) {
    if (source == nullptr)
      continue;
    std::memset(own, 0, static_cast<std::size_t>(b->width) * static_cast<std::size_t>(b->height));
    scale_into(own, b->width, b->height, source, source_width, source_height, source_pitch);
  }
  hand_over(*b);
  return 1;
}

// The down picture's label is shifted 2 pixels right and 2 down; the up label is not shifted.
int named_button_label(const char* name, const char* text) {
  return named_button_label_at(name, text, 2, 2, 0, 0);
}

// Labels are drawn on top of the current pictures, so repeated calls add text over earlier text.
int named_button_label_at(const char* name, const char* text, int down_x, int down_y, int up_x, int up_y) {
  NamedButton* b = find_current(name);
  if (b == nullptr || text == nullptr)
    return 0;
  draw_label(b->up_picture, b->width, b->height, text, up_x, up_y);
  draw_label(b->down_picture, b->width, b->height, text, down_x, down_y);
  hand_over(*b);
  return 1;
}

int named_button_set_callback(const char* name, NamedButtonCallback callback, int argument) {
  NamedButton* b = find_current(name);
  if (b == nullptr)
    return 0;
  b->callback = callback;
  b->callback_arg = argument;
  return 1;
}

int named_button_set_right_callback(const char* name, NamedButtonCallback callback, int argument) {
  NamedButton* b = find_current(name);
  if (b == nullptr)
    return 0;
  b->right_callback = callback;
  b->right_callback_arg = argument;
  // The right-button handlers are registered with the Button on each call.
  button_set_right_button(b->button, -1, -1, on_right_down, on_right_up);
  return 1;
}

int named_button_id(const char* name) {
  const NamedButton* b = find_current(name);
  // Returns -1 when there is no such name.
  return b != nullptr ? b->button : -1;
}

int named_button_delete(const char* name) {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  // A null name deletes every button of the current window.
  if (name == nullptr) {
    for (int i = 0; i < entry->button_count; ++i) {
      button_delete(entry->buttons[i].button);
      free_pictures(entry->buttons[i]);
    }
    lib_free(entry->buttons);
    entry->buttons = nullptr;
    entry->button_count = 0;
    return 1;
  }
  NamedButton* b = find(*entry, name);
  if (b == nullptr)
    return 0;
  button_delete(b->button);
  free_pictures(*b);
  remove_element(*entry, b);
  return 1;
}

void named_button_free_all(NamedWindow& entry) {
  // Frees the pictures and the array but does not call button_delete for any Button.
  for (int i = 0; i < entry.button_count; ++i)
    free_pictures(entry.buttons[i]);
  lib_free(entry.buttons);
  entry.buttons = nullptr;
  entry.button_count = 0;
}
