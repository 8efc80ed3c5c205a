// What the widget module's parts share among themselves.
#pragma once

#include <array>

#include "graphics/text.h"
#include "winsys/named_window.h"

struct TextField;

TextField* text_field_lookup(int handle);
void text_field_set_align(int handle, int align);

// What a field showed when it was last drawn through text_field_set_len
// or text_field_update_len, kept beside the field table.
struct FieldShown {
  bool valid = false;
  int length = 0;
  int align = 0;
  int color = 0;
  int font = 0;
  int width = 0;
  long long line_width = 0; // of the text's picture, as the aligned print measures it
  int dirty_first = 1;      // window columns drawn over since; empty when
  int dirty_last = 0;       // first > last
  std::array<char, NAMED_PRINT_MAX + 1> text{};
};
// The record of an active handle, or null.
FieldShown* text_field_shown(int handle);
// Records the text (the part a line can show) as what the field shows.
void text_field_remember(int handle, const char* text, int length);

// A span of window columns, empty when first > last.
struct ColumnSpan {
  int first;
  int last;
};
// Leaves the field as text_field_set_len would, drawing only the columns
// that differ from what the field showed last (plus the columns marked with
// text_field_touch). The whole field is drawn when the field was never
// drawn whole or its look or the line's placement changed. Returns the
// window columns drawn; nothing reaches the screen.
ColumnSpan text_field_update_len(int handle, const char* text, int length);
// Records that window column x of the field was drawn over by someone else
// (the edit box's cursor), so that the next update repaints it.
void text_field_touch(int handle, int x);
// text_field_refresh narrowed to the window columns of the span.
void text_field_refresh_columns(int handle, ColumnSpan span);
void win_updates_clear();
void win_updates_remove_window(int window);

// Selects a font for a scope and the previous one again at its end.
class FontScope {
public:
  explicit FontScope(int font) : previous_(font_current()) { font_select(font); }
  ~FontScope() { font_select(previous_); }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

private:
  int previous_;
};
