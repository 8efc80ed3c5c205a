/*
 * Keeps up to FONT_MAX_MANAGERS manager records in a fixed array and publishes the current eight
 * text operations as global function pointers. Registration checks a record and copies it in,
 * font_select finds the record whose range holds a number and copies its pointers out, and the
 * reset puts the do-nothing defaults back. Callers never reach a manager directly: they go through
 * the pointers, which change only in font_select and font_reset_managers.
 */
#include "graphics/text.h"

#include <array>

namespace {

// Only the first manager_count entries hold registered records; the rest stay value-initialised.
std::array<FontManager, FONT_MAX_MANAGERS> managers{};
int manager_count = 0;
int current_number = 0;

// Defaults for the current operations, so that a call made before any selection is harmless and
// measures 0.
void draw_nothing(std::uint8_t*, const char*, int, int, std::uint32_t) {}
int metric_zero() {
  return 0;
}
int string_metric_zero(const char*) {
  return 0;
}
int char_metric_zero(char) {
  return 0;
}

// A linear search by inclusive range. Registration refuses overlapping ranges, so at most one
// record can match.
const FontManager* owner_of(int number) {
  for (int i = 0; i < manager_count; ++i)
    if (number >= managers[i].low && number <= managers[i].high)
      return &managers[i];
  return nullptr;
}

} // namespace

FontDrawTextFn font_draw_text = draw_nothing;
FontMetricFn font_line_height = metric_zero;
FontStringMetricFn font_text_width = string_metric_zero;
FontCharMetricFn font_glyph_width = char_metric_zero;
FontStringMetricFn font_fixed_width = string_metric_zero;
FontMetricFn font_letter_gap = metric_zero;
FontStringMetricFn font_text_area = string_metric_zero;
FontMetricFn font_cell_width = metric_zero;

int font_register_manager(const FontManager* manager) {
  // A range must span two numbers at least: low 5 with high 5 is refused, as is any reversed
  // range.
  if (manager == nullptr || manager_count >= FONT_MAX_MANAGERS || manager->low >= manager->high)
    return -1;
  // The operations become the current ones on selection; a missing one would
  // be called later through a null pointer.
  if (manager->draw_text == nullptr || manager->line_height == nullptr || manager->text_width == nullptr ||
      manager->glyph_width == nullptr || manager->fixed_width == nullptr || manager->letter_gap == nullptr ||
      manager->text_area == nullptr || manager->cell_width == nullptr)
    return -1;
  // Ranges are intervals, so two overlap exactly when each starts before the
  // other ends.
  for (int i = 0; i < manager_count; ++i)
    if (manager->low <= managers[i].high && managers[i].low <= manager->high)
      return -1;
  // Reached only without overlap: with 10..19 registered, 15..30 is refused (15 <= 19 and 10 <=
  // 30), while 20..30 passes because 20 <= 19 fails.
  managers[manager_count++] = *manager;
  return 0;
}

void font_select(int number) {
  const FontManager* manager = owner_of(number);
  if (manager == nullptr)
    return;
  font_draw_text = manager->draw_text;
  font_line_height = manager->line_height;
  font_text_width = manager->text_width;
  font_glyph_width = manager->glyph_width;
  font_fixed_width = manager->fixed_width;
  font_letter_gap = manager->letter_gap;
  font_text_area = manager->text_area;
  font_cell_width = manager->cell_width;
  // The number is stored before the manager's select runs, so inside select font_current() already
  // returns the new number.
  current_number = number;
  if (manager->select != nullptr)
    manager->select(number);
}

int font_current() {
  return current_number;
}

void font_reset_managers() {
  // Clearing the array as well as the count keeps no stale record behind.
  managers = {};
  manager_count = 0;
  current_number = 0;
  font_draw_text = draw_nothing;
  font_line_height = metric_zero;
  font_text_width = string_metric_zero;
  font_glyph_width = char_metric_zero;
  font_fixed_width = string_metric_zero;
  font_letter_gap = metric_zero;
  font_text_area = string_metric_zero;
  font_cell_width = metric_zero;
}
