// Text drawing through font managers. A manager owns a range of font
// numbers and provides the eight text operations for its fonts; selecting a
// number copies the owning manager's operations into the current table,
// which is what every other module calls. Text goes into 8-bit buffers.
#pragma once

#include <cstdint>

// Flag bits of the colour argument of font_draw_text (bits 0-7 are the
// palette index of the text).
inline constexpr std::uint32_t TEXT_SHADOW = 0x10000;
inline constexpr std::uint32_t TEXT_UNDERLINE = 0x20000;
inline constexpr std::uint32_t TEXT_MONO = 0x40000;

inline constexpr int FONT_MAX_MANAGERS = 10;

// `buffer` is the text's top-left pixel; no pixel is drawn to the right of
// buffer + width. Rows are `pitch` bytes apart.
using FontDrawTextFn = void (*)(std::uint8_t* buffer, const char* text, int width, int pitch,
                                std::uint32_t color);
using FontMetricFn = int (*)();
using FontStringMetricFn = int (*)(const char* text);
using FontCharMetricFn = int (*)(char c);

struct FontManager {
  int low; // inclusive range of font numbers; low < high
  int high;
  void (*select)(int number);
  FontDrawTextFn draw_text;
  FontMetricFn line_height;
  FontStringMetricFn text_width;
  FontCharMetricFn glyph_width;
  FontStringMetricFn fixed_width;
  FontMetricFn letter_gap;
  FontStringMetricFn text_area;
  FontMetricFn cell_width;
};

// 0, or -1 when the record is null or lacks one of the eight operations,
// every slot is taken, low is not below high or a number of the range is
// owned already. The record is copied; `select` may be null.
int font_register_manager(const FontManager* manager);
// Routes the text operations to the manager owning the number and calls its
// select; an unowned number changes nothing.
void font_select(int number);
int font_current();
// Forgets every manager and the current operations (for tests and shutdown
// of a whole program run).
void font_reset_managers();

// The current text operations. Each does nothing (or returns 0) until a
// font has been selected.
extern FontDrawTextFn font_draw_text;
extern FontMetricFn font_line_height;
extern FontStringMetricFn font_text_width;
extern FontCharMetricFn font_glyph_width;
extern FontStringMetricFn font_fixed_width;
extern FontMetricFn font_letter_gap;
extern FontStringMetricFn font_text_area;
extern FontMetricFn font_cell_width;
