// The one-line edit box: edits a caller's buffer inside a text field,
// scrolling the text sideways so that the cursor stays in view, with a
// cursor that blinks on the millisecond clock.
#include <cstdlib>
#include <cstring>

#include "graphics/text.h"
#include "platform/blit.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "winsys/widget_state.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

struct EditBox {
  int field = 0;
  int max_len = 0;
  int cursor = 0;
  int length = 0;
  char* buffer = nullptr;
  int view_start = 0;
  int view_len = 0;
  EditBoxCallback callback = nullptr;
};

EditBox box;
bool editing = false;
bool polling = false;
char* backup = nullptr; // the text Escape restores, or none
bool cursor_visible = false;
std::uint32_t last_toggle = 0;
int cursor_x = 0;

int advance(char c) {
  return font_glyph_width(c) + font_letter_gap();
}

// The sum of advance() over the characters [from, to) of the text.
int run_width(int from, int to) {
  const int gap = font_letter_gap();
  int sum = 0;
  for (int i = from; i < to; ++i)
    sum += font_glyph_width(box.buffer[i]) + gap;
  return sum;
}

void backup_free() {
  std::free(backup);
  backup = nullptr;
}

// A copy of the buffer's text as it stands, or none for an empty text.
void backup_take() {
  backup_free();
  if (box.buffer[0] == '\0')
    return;
  const auto size = static_cast<std::size_t>(box.max_len) + 1;
  backup = static_cast<char*>(std::calloc(size, 1));
  if (backup != nullptr)
    std::memcpy(backup, box.buffer, size - 1);
}

void cursor_step() {
  const TextField* field = text_field_get(box.field);
  if (field == nullptr)
    return;
  const std::uint32_t now = clock_ms();
  if (now - last_toggle >= EDIT_BLINK_MS) {
    last_toggle = now;
    cursor_visible = !cursor_visible;
  }
  const FontScope scope(field->font);
  const int gap = font_letter_gap();
  int x = field->x;
  if (field->align == 0) {
    if (box.view_start < box.cursor) {
      x = field->x - gap + run_width(box.view_start, box.cursor);
    }
  } else if (field->align == 1) {
    x = field->x + field->width - 1 - run_width(box.cursor, box.view_start + box.view_len);
  }
  cursor_x = x;
  const int height = font_line_height();
  const int window_width = win_get_width(field->window);
  std::uint8_t* pixels = win_get_buffer(field->window);
  // The line stays inside the window's buffer even when the field does not.
  if (pixels == nullptr || height <= 0 || x < 0 || x >= window_width || field->y < 0 ||
      field->y + height > win_get_height(field->window))
    return;
  const int color = cursor_visible ? win_resolve_color(field->color) & 0xFF : field->background;
  blit_line(pixels, window_width, x, field->y, x, field->y + height - 1, static_cast<std::uint8_t>(color));
  text_field_touch(box.field, x);
  win_redraw_rect(field->window, Rect{x, field->y, x, field->y + height - 1});
}

// Draws the shown part of the text into the field and puts it on screen.
// Only the columns that changed since the field was last drawn are drawn,
// unless `whole` asks for the whole field.
void show(int length, bool whole) {
  const char* text = box.buffer + box.view_start;
  if (whole) {
    text_field_set_len(box.field, text, length);
    text_field_refresh(box.field);
    return;
  }
  text_field_refresh_columns(box.field, text_field_update_len(box.field, text, length));
}

void redraw(bool whole) {
  const TextField* field = text_field_get(box.field);
  if (field == nullptr)
    return;
  const FontScope scope(field->font);
  if (box.cursor < box.view_start) {
    box.view_start = box.cursor;
    text_field_set_align(box.field, 0);
  } else {
    const int w = run_width(box.view_start, box.cursor);
    if (w > field->width) {
      // The cursor lies beyond the right edge: show the text up to it,
      // right-aligned, dropping characters on the left until it fits.
      text_field_set_align(box.field, 1);
      int excess = w - field->width;
      while (excess > 0 && box.view_start < box.cursor) {
        excess -= advance(box.buffer[box.view_start]);
        ++box.view_start;
      }
      box.view_len = box.cursor - box.view_start;
      show(box.view_len, whole);
      return;
    }
  }
  box.view_len = box.length - box.view_start;
  show(box.view_len, whole);
}

void poll_key() {
  edit_box_key(keys_next());
}

} // namespace

void edit_box_begin(int field, char* buffer, int max_len, EditBoxCallback callback, int poll) {
  if (editing || buffer == nullptr || max_len < 0 || text_field_get(field) == nullptr)
    return;
  box = EditBox{.field = field, .max_len = max_len, .buffer = buffer, .callback = callback};
  editing = true;
  polling = poll != 0;
  // A text longer than max_len is cut there, so that the buffer's promise
  // of max_len + 1 bytes is all the edit relies on.
  box.length = static_cast<int>(strnlen(buffer, static_cast<std::size_t>(max_len)));
  buffer[box.length] = '\0';
  box.cursor = box.length;
  box.view_start = 0;
  box.view_len = box.length;
  backup_take();
  text_field_set_align(field, 0);
  text_field_set(field, buffer);
  if (polling)
    background_add(poll_key);
  redraw(true);
}

void edit_box_key(int key) {
  if (!editing)
    return;
  cursor_step();
  if (box.callback != nullptr)
    box.callback();
  char* text = box.buffer;
  const int cursor_before = box.cursor;
  const int length_before = box.length;
  switch (key) {
  case KEY_ESCAPE:
    if (backup != nullptr)
      std::memcpy(text, backup, static_cast<std::size_t>(box.max_len));
    else
      std::memset(text, 0, static_cast<std::size_t>(box.max_len));
    text[box.max_len] = '\0';
    box.cursor = 0;
    box.length = static_cast<int>(std::strlen(text));
    break;
  case KEY_RETURN:
    backup_take();
    break;
  case KEY_BACKSPACE:
    if (box.length > 0 && box.cursor > 0) {
      --box.cursor;
      std::memmove(text + box.cursor, text + box.cursor + 1,
                   static_cast<std::size_t>(box.length - box.cursor));
      --box.length;
    }
    break;
  case KEY_DELETE:
    if (box.cursor < box.length) {
      std::memmove(text + box.cursor, text + box.cursor + 1,
                   static_cast<std::size_t>(box.length - box.cursor));
      --box.length;
    }
    break;
  case KEY_LEFT:
    if (box.cursor > 0)
      --box.cursor;
    break;
  case KEY_RIGHT:
    if (box.cursor < box.length)
      ++box.cursor;
    break;
  case KEY_HOME:
    box.cursor = 0;
    break;
  case KEY_END:
    box.cursor = box.length;
    break;
  default:
    if (key >= 32 && key <= 127) {
      if (box.length < box.max_len) {
        // Moves the terminator too.
        std::memmove(text + box.cursor + 1, text + box.cursor,
                     static_cast<std::size_t>(box.length - box.cursor) + 1);
        text[box.cursor] = static_cast<char>(key);
        ++box.cursor;
        ++box.length;
      }
      break;
    }
    cursor_step();
    return;
  }
  // A key that changes nothing repaints the whole field, which also mends
  // a field something else has drawn over; any other key repaints only
  // what it changed.
  redraw(key != KEY_ESCAPE && box.cursor == cursor_before && box.length == length_before);
}

void edit_box_end() {
  if (!editing)
    return;
  redraw(false);
  text_field_remove(box.field);
  if (polling)
    background_remove(poll_key);
  backup_free();
  editing = false;
  polling = false;
}

EditBoxState edit_box_state() {
  return EditBoxState{.editing = editing ? 1 : 0,
                      .field = box.field,
                      .max_len = box.max_len,
                      .cursor = box.cursor,
                      .length = box.length,
                      .view_start = box.view_start,
                      .view_len = box.view_len,
                      .cursor_visible = cursor_visible ? 1 : 0,
                      .cursor_x = cursor_x};
}
