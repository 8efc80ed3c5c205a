// The finished screen: the closing message on a translucent panel with an
// OK button; it stays on show until the window system ends.
#include <string>

#include "foundation/debug.h"
#include "graphics/color.h"
#include "graphics/text.h"
#include "installer/focus_ring.h"
#include "installer/panel.h"
#include "installer/panel_layout.h"
#include "installer/screens.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/rect.h"
#include "winsys/named_button.h"
#include "winsys/named_window.h"

namespace {

constexpr const char* FINISHED_NAME = "Finished";
constexpr unsigned FINISHED_FLAGS = 4;
constexpr int TEXT_FLAGS_MESSAGE = 0x2010000;

} // namespace

int screen_finished() {
  // The loop below runs until screen_result changes. Escape changes it here; otherwise it depends
  // on whatever the key handlers do.
  installer.screen_result = SCREEN_RUNNING;
  const char* background = settings_text("AllDone", "Background");
  // A missing or empty background keeps whatever picture is already shown.
  if (background != nullptr && background[0] != '\0') {
    dbg_print("Displaying screen, %s ...\n", background);
    named_win_show_picture(background, nullptr);
  }

  Rect under{};
  named_win_get_rect(under);
  const char* ok_label = strings_get("ButtonOK");
  const FinishedLayout f =
      finished_layout(under.right, under.bottom, font_line_height(), font_text_width(ok_label));
  // Stored as a percentage: the default 60 becomes 0.6.
  const double translucency = settings_number("AllDone", "Translucency", 60) * 0.01;
  // If the panel cannot be made, the screen returns SCREEN_RUNNING before the focus ring is
  // touched.
  if (translucent_panel(FINISHED_NAME, f.x, f.y, FINISHED_WIDTH, FINISHED_HEIGHT, translucency,
                        FINISHED_FLAGS) == 0)
    return SCREEN_RUNNING;

  named_win_select(FINISHED_NAME);
  // This must follow named_win_select, because focus_init records the width of the current window,
  // which is now the panel.
  focus_init();
  const PanelBox& b = f.ok_button;
  bevel_button("OK", b.x, b.y, b.w, b.h, 0, FINISHED_WIDTH);
  named_button_label("OK", ok_label);
  named_button_set_callback("OK", panel_button_event, 0);
  focus_add("OK", f.ok_focus.x, f.ok_focus.y, f.ok_focus.w, f.ok_focus.h, button_key);

  const char* stored = settings_text("AllDone", "Message");
  std::string message = stored != nullptr ? stored : "";
  convert_line_breaks(message.data());
  // The line-break conversion works in place. resize cuts the string at its first terminator, so
  // its size matches what gets printed.
  message.resize(std::char_traits<char>::length(message.c_str()));
  named_win_print_wrapped(named_win_current_id(), message.c_str(), f.message.w, f.message.h, f.message.x,
                          f.message.y, color_rgb_to_index(0x7FFF) | TEXT_FLAGS_MESSAGE, NAMED_ALIGN_LEFT);
  named_win_redraw();

  while (installer.screen_result == SCREEN_RUNNING) {
    const int code = input_wait();
    if (code == KEY_ESCAPE)
      installer.screen_result = SCREEN_GO_ON;
    // Every code, Escape included, still reaches focus_mouse and so the current control's handler.
    focus_mouse(code);
  }
  // Clearing the ring here means the next screen starts with no controls registered.
  focus_clear();
  return installer.screen_result;
}
