// Text fields redrawn by difference: a field remembers the text it shows,
// and a new text redraws only the columns from the first changed character
// to the end of the longer of the two lines. Typing or rubbing out one
// character in a line then costs one glyph, not the whole line.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "graphics/text.h"
#include "winsys/named_window.h"
#include "winsys/widget_state.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

constexpr ColumnSpan NO_COLUMNS{1, 0};

// The characters of `text` a line shows: no more than asked, than a line
// holds, or than the text has.
int shown_length(const char* text, int length) {
  const int limit = std::clamp(length, 0, NAMED_PRINT_MAX);
  return static_cast<int>(strnlen(text, static_cast<std::size_t>(limit)));
}

// The width of the line's picture, as the aligned print measures it.
long long line_width(const char* text, int color) {
  long long tw = font_text_width(text);
  if (tw > 0 && (color & NAMED_TEXT_GROW) != 0)
    ++tw;
  return tw;
}

} // namespace

namespace {

// As text_field_remember, with the line's width known (-1: measure it).
void remember(int handle, const char* text, int length, long long width) {
  const TextField* field = text_field_lookup(handle);
  FieldShown* record = text_field_shown(handle);
  if (field == nullptr || record == nullptr)
    return;
  const int n = text != nullptr ? shown_length(text, length) : 0;
  record->valid = true;
  record->length = n;
  record->align = field->align;
  record->color = field->color;
  record->font = field->font;
  record->width = field->width;
  record->dirty_first = NO_COLUMNS.first;
  record->dirty_last = NO_COLUMNS.last;
  if (n > 0)
    std::memcpy(record->text.data(), text, static_cast<std::size_t>(n));
  record->text[static_cast<std::size_t>(n)] = '\0';
  if (width < 0) {
    const FontScope scope(field->font);
    width = line_width(record->text.data(), field->color | TEXT_NO_FILL);
  }
  record->line_width = width;
}

} // namespace

void text_field_remember(int handle, const char* text, int length) {
  remember(handle, text, length, -1);
}

void text_field_touch(int handle, int x) {
  const TextField* field = text_field_lookup(handle);
  FieldShown* record = text_field_shown(handle);
  if (field == nullptr || record == nullptr || x < field->x || x - field->x >= field->width)
    return;
  if (record->dirty_first > record->dirty_last) {
    record->dirty_first = x;
    record->dirty_last = x;
    return;
  }
  record->dirty_first = std::min(record->dirty_first, x);
  record->dirty_last = std::max(record->dirty_last, x);
}

ColumnSpan text_field_update_len(int handle, const char* text, int length) {
  const TextField* field = text_field_lookup(handle);
  FieldShown* record = text_field_shown(handle);
  if (field == nullptr || record == nullptr)
    return NO_COLUMNS;
  if (text == nullptr)
    text = "";
  const ColumnSpan whole{field->x, field->x + field->width - 1};
  if (!record->valid || record->align != field->align || record->color != field->color ||
      record->font != field->font || record->width != field->width) {
    text_field_set_len(handle, text, length);
    return whole;
  }
  const FontScope scope(field->font);
  const int n = shown_length(text, length);
  std::array<char, NAMED_PRINT_MAX + 1> line{};
  if (n > 0)
    std::memcpy(line.data(), text, static_cast<std::size_t>(n));
  const int color = field->color | TEXT_NO_FILL;
  int k = 0;
  const int common = std::min(n, record->length);
  while (k < common && line[static_cast<std::size_t>(k)] == record->text[static_cast<std::size_t>(k)])
    ++k;
  // The widths of characters add up: the new line's width is that of the
  // part kept plus that of the part after it.
  const long long old_width = record->line_width;
  long long new_width = old_width;
  long long start = 0; // where character k starts in the picture
  const bool changed = k < n || k < record->length;
  if (changed) {
    const char kept = line[static_cast<std::size_t>(k)];
    line[static_cast<std::size_t>(k)] = '\0';
    start = font_text_width(line.data());
    line[static_cast<std::size_t>(k)] = kept;
    new_width = start + font_text_width(line.data() + k);
    new_width = std::min<long long>(new_width, std::numeric_limits<int>::max());
    if (new_width > 0 && (color & NAMED_TEXT_GROW) != 0)
      ++new_width;
  }
  const LinePlacement old_place = named_win_place_line(old_width, field->width, field->align);
  const LinePlacement place = named_win_place_line(new_width, field->width, field->align);
  if (old_place.origin != place.origin) {
    // Every character moved: the line is drawn whole.
    text_field_set_len(handle, text, length);
    return whole;
  }

  // Field columns to draw, [first, last]. The characters before the first
  // change sit where they did with the same neighbours on their left, so
  // their columns hold what they held; a glyph never starts left of its
  // position, and a line's pixels end within its measured width.
  long long first = field->width;
  long long last = -1;
  if (changed) {
    first = place.origin + start;
    last = place.origin + std::max(old_width, new_width) - 1;
  }
  if (record->dirty_first <= record->dirty_last) {
    first = std::min<long long>(first, record->dirty_first - field->x);
    last = std::max<long long>(last, record->dirty_last - field->x);
  }
  first = std::max(first, 0LL);
  last = std::min<long long>(last, field->width - 1);
  remember(handle, line.data(), n, new_width);
  if (first > last)
    return NO_COLUMNS;
  const int x0 = field->x + static_cast<int>(first);
  const int x1 = field->x + static_cast<int>(last);
  win_fill_rect(field->window, x0, field->y, x1 - x0 + 1, field->height, field->background);
  named_win_print_aligned_columns(field->window, line.data(), n, field->width, win_get_height(field->window),
                                  field->x, field->y, color, field->align, static_cast<int>(first),
                                  static_cast<int>(last));
  return {x0, x1};
}

void text_field_refresh_columns(int handle, ColumnSpan span) {
  const TextField* field = text_field_lookup(handle);
  if (field == nullptr || span.first > span.last)
    return;
  // The rows of text_field_refresh: the font selected now.
  const int height = font_line_height();
  if (height > 0)
    win_redraw_rect(field->window, Rect{span.first, field->y, span.last, field->y + height - 1});
}
