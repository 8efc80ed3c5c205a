/*
 * Sizes the window from the current font, centres it on the screen, draws the word straight into
 * the window's buffer 8 rows down and 16 columns in, puts the button near the bottom, and redraws
 * once everything is placed.
 */
#include "winsys/pause_window.h"

#include "graphics/color.h"
#include "graphics/text.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "winsys/button.h"
#include "winsys/window_manager.h"

namespace {

constexpr const char* PAUSED_TEXT = "Paused";
constexpr const char* DONE_TEXT = "Done";

} // namespace

int pause_window_create() {
  const int text_height = font_line_height();
  const int width = font_text_width(PAUSED_TEXT) + 32;
  const int height = 3 * text_height + 16;
  const Rect& screen = screen_rect();
  // Centring example: for a screen 0..639 and a width of 100, x = (640 - 100) / 2 = 270.
  const int x = screen.left + (screen.right - screen.left + 1 - width) / 2;
  const int y = screen.top + (screen.bottom - screen.top + 1 - height) / 2;
  const int window = win_create(x, y, width, height, COLOR_PATTERN, WIN_ON_TOP | WIN_MODAL);
  // On failure nothing is drawn and no button is made.
  if (window < 0)
    return -1;
  // The text may use the width right of its start only.
  font_draw_text(win_get_buffer(window) + 8 * width + 16, PAUSED_TEXT, width - 16, width,
                 color_table[0x7C00]);
  button_create_text(window, (width - font_text_width(DONE_TEXT) - 16) / 2, height - 8 - text_height - 6, -1,
                     -1, -1, KEY_ESCAPE, DONE_TEXT, 0);
  // Needed because the text was written into the buffer directly.
  win_redraw(window);
  return window;
}

void pause_window_delete(int window) {
  win_delete(window);
}
