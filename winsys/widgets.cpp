// The widget module's start and end, and text fields.
#include "winsys/widgets.h"

#include <cstring>
#include <vector>

#include "graphics/text.h"
#include "winsys/named_window.h"
#include "winsys/widget_state.h"
#include "winsys/window_manager.h"

namespace {

// Grows one entry at a time; a free entry is reused before it grows, so
// that a removed field's handle goes to the next field created.
std::vector<TextField> fields;
// Kept the same length as `fields`, so that text_field_shown can index it with the same handle
// minus one; text_field_create grows both together.
std::vector<FieldShown> shown; // one per entry of `fields`

} // namespace

TextField* text_field_lookup(int handle) {
  // A handle is the table index plus one: handle 3 names fields[2], and handle 0 or a negative one
  // gives null.
  if (handle < 1 || static_cast<std::size_t>(handle) > fields.size())
    return nullptr;
  TextField& field = fields[static_cast<std::size_t>(handle) - 1];
  return field.active != 0 ? &field : nullptr;
}

FieldShown* text_field_shown(int handle) {
  if (text_field_lookup(handle) == nullptr)
    return nullptr;
  return &shown[static_cast<std::size_t>(handle) - 1];
}

const TextField* text_field_get(int handle) {
  return text_field_lookup(handle);
}

void widget_init() {
  win_updates_clear();
  fields.clear();
  shown.clear();
  // The bar name and line are passed on unexamined, since there is one bar.
  status_bar_delete("", "widgets", __LINE__);
}

void widget_exit() {
  fields.clear();
  // Unlike widget_init, this also gives the tables' memory back.
  fields.shrink_to_fit();
  shown.clear();
  shown.shrink_to_fit();
  status_bar_delete("", "widgets", __LINE__);
}

void widget_remove_window(int window) {
  // Entries are only marked free, never erased, so other fields keep their handles and
  // text_field_create can reuse these.
  for (TextField& field : fields)
    if (field.active != 0 && field.window == window)
      field.active = 0;
  win_updates_remove_window(window);
}

int text_field_create(int window, int x, int y, int width, int font, int align, int color, int background) {
  // Takes the first free entry: with entry 0 active and entry 1 free, the new field gets handle 2.
  std::size_t index = 0;
  while (index < fields.size() && fields[index].active != 0)
    ++index;
  if (index == fields.size()) {
    fields.push_back(TextField{});
    shown.push_back(FieldShown{});
  }
  // Clears a reused entry's record, so that the old field's text cannot make text_field_update_len
  // skip drawing.
  shown[index] = FieldShown{};
  int height = 0;
  {
    // The height is measured in the field's own font; the caller's font comes back when the scope
    // ends.
    const FontScope scope(font);
    height = font_line_height();
  }
  // The shadow lies one pixel right of and below the text, so the field grows one pixel each way:
  // 100 by 10 becomes 101 by 11.
  if ((static_cast<std::uint32_t>(color) & TEXT_SHADOW) != 0) {
    ++width;
    ++height;
  }
  fields[index] = TextField{.window = window,
                            .active = 1,
                            .x = x,
                            .y = y,
                            .width = width,
                            .height = height,
                            .align = align,
                            .color = color,
                            .background = background & 0xFF,
                            .font = font};
  return static_cast<int>(index) + 1;
}

int named_text_field_create(int x, int y, int width, int font, int align, int color, int background) {
  const int window = named_win_current_id();
  if (window < 0)
    return -1;
  return text_field_create(window, x, y, width, font, align, color, background);
}

int text_field_set_len(int handle, const char* text, int length) {
  const TextField* field = text_field_lookup(handle);
  if (field == nullptr)
    return 0;
  if (text == nullptr)
    text = "";
  // Never read past the text's end, whatever length the caller claims.
  length = length < 0 ? 0 : static_cast<int>(strnlen(text, static_cast<std::size_t>(length)));
  const FontScope scope(field->font);
  // The whole field is cleared first, so the print is told not to fill again (TEXT_NO_FILL).
  win_fill_rect(field->window, field->x, field->y, field->width, field->height, field->background);
  named_win_print_aligned(field->window, text, length, field->width, win_get_height(field->window), field->x,
                          field->y, field->color | TEXT_NO_FILL, field->align);
  // The record lets text_field_update_len later redraw only the columns that changed.
  text_field_remember(handle, text, length);
  return 1;
}

int text_field_set(int handle, const char* text) {
  if (text == nullptr)
    text = "";
  return text_field_set_len(handle, text, static_cast<int>(std::strlen(text)));
}

int text_field_refresh(int handle) {
  const TextField* field = text_field_lookup(handle);
  if (field == nullptr)
    return 0;
  // The height is that of the font selected now, as the caller left it.
  const int height = font_line_height();
  if (field->width > 0 && height > 0)
    win_redraw_rect(field->window,
                    Rect{field->x, field->y, field->x + field->width - 1, field->y + height - 1});
  return 1;
}

int text_field_remove(int handle) {
  TextField* field = text_field_lookup(handle);
  if (field == nullptr)
    return 0;
  // The entry's record stays until text_field_create reuses the entry and resets it.
  field->active = 0;
  return 1;
}

void text_field_set_align(int handle, int align) {
  if (TextField* field = text_field_lookup(handle))
    field->align = align;
}
