// What the widget module's parts share among themselves.
#pragma once

#include "graphics/text.h"

struct TextField;

TextField* text_field_lookup(int handle);
void text_field_set_align(int handle, int align);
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
