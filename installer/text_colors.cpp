/*
 * Resolves colour names from color_names and loads the three [Startup] text colours into the
 * shared installer state through load_color.
 */
#include "installer/text_colors.h"

#include "installer/settings.h"
#include "installer/text_format.h"
#include "os/ascii.h"

namespace {

void load_color(const char* key, Rgb5 when_absent, Rgb5& color) {
  const char* value = settings_text("Startup", key);
  if (value == nullptr) {
    color = when_absent;
    return;
  }
  if (const std::optional<Rgb5> named = color_by_name(value)) {
    color = *named;
  }
}

} // namespace

std::optional<Rgb5> color_by_name(std::string_view name) {
  for (const ColorName& entry : color_names) {
    if (os::ascii_equal_ignoring_case(entry.name, name)) {
      return entry.color;
    }
  }
  return std::nullopt;
}

void load_text_colors() {
  load_color("TextColor", {26, 26, 26}, installer.text_color);
  // When absent, TextHighlightColor falls back to (31, 31, 11), not to the state's starting (31,
  // 31, 31).
  load_color("TextHighlightColor", {31, 31, 11}, installer.text_highlight_color);
  load_color("ControlHightlightColor", {31, 31, 11}, installer.control_highlight_color);
}
