#include "winsys/dialog.h"

#include <algorithm>

#include "graphics/color.h"
#include "graphics/text.h"
#include "platform/blit.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "winsys/button.h"
#include "winsys/window_manager.h"
#include "winsys/window_state.h"

namespace {

constexpr int DONE_CODE = KEY_ESCAPE;
constexpr int YES_CODE = 'y';
constexpr int NO_CODE = 'n';
constexpr int BORDER = 5; // the lightened strip round the box

// The text colour of a box colour: a palette index, or a system colour
// turned into one; the text flags of bits 16-31 stay.
std::uint32_t box_text_color(int color) {
  const auto value = static_cast<std::uint32_t>(color);
  const std::uint32_t flags = value & 0xFFFF0000u;
  if ((value & 0xFF00u) == 0)
    return flags | (value & 0xFFu);
  const int resolved = win_resolve_color(static_cast<int>(value & 0xFFFFu));
  return flags | (static_cast<std::uint32_t>(resolved) & 0xFFu);
}

struct BoxButton {
  const char* label;
  int x_from_center; // left edge relative to half the box width
  int code;
};

// Creates, draws and shows a box; its window id or -1. The window is on
// top and modal, so nothing below sees the mouse while it is up.
int box_open(const char* text, int x, int y, int color, int min_text_width, const BoxButton* buttons,
             int button_count) {
  if (!win_state.initialised || text == nullptr)
    return -1;
  const int line = font_line_height();
  // 64-bit sums: a text of absurd width must fail the size check, not wrap.
  const long long text_width =
      std::max<long long>(static_cast<long long>(font_text_width(text)) + 16, min_text_width);
  const long long width = text_width + 16;
  const long long height = 3LL * line + 16;
  if (width > win_screen_width() || height > win_screen_height())
    return -1;
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int window = win_create(x, y, w, h, COLOR_PATTERN, WIN_ON_TOP | WIN_MODAL);
  if (window < 0)
    return -1;
  dialog_frame(window);
  std::uint8_t* buffer = win_get_buffer(window);
  font_draw_text(buffer + 8 * w + 16, text, w - 16, w, box_text_color(color));
  const int button_y = h - line - 14;
  for (int i = 0; i < button_count; ++i) {
    const BoxButton& b = buttons[i];
    if (button_create_text(window, w / 2 + b.x_from_center, button_y, -1, -1, -1, b.code, b.label, 0) < 0) {
      win_delete(window);
      return -1;
    }
  }
  win_redraw(window);
  return window;
}

// The answer of the question box to a code: 1, 0, or -1 to go on waiting.
int question_answer(int code) {
  switch (code) {
  case KEY_ESCAPE:
  case 'n':
  case 'N':
    return 0;
  case KEY_RETURN:
  case ' ':
  case 'y':
  case 'Y':
    return 1;
  default:
    return -1;
  }
}

} // namespace

int msg_box(const char* text, int x, int y, int color) {
  constexpr BoxButton done[] = {{"Done", -32, DONE_CODE}};
  const int window = box_open(text, x, y, color, MSG_BOX_MIN_WIDTH, done, 1);
  if (window < 0)
    return -1;
  while (input_wait() != DONE_CODE) {
  }
  win_delete(window);
  return 0;
}

int yes_no_box(const char* text, int x, int y, int color) {
  constexpr BoxButton yes_no[] = {{"Yes", -64, YES_CODE}, {"No", 16, NO_CODE}};
  const int window = box_open(text, x, y, color, YES_NO_BOX_MIN_WIDTH, yes_no, 2);
  if (window < 0)
    return -1;
  int answer = -1;
  while (answer < 0)
    answer = question_answer(input_wait());
  win_delete(window);
  return answer;
}

void dialog_frame(int window) {
  std::uint8_t* buffer = win_get_buffer(window);
  const int w = win_get_width(window);
  const int h = win_get_height(window);
  if (buffer == nullptr || w <= 0 || h <= 0)
    return;
  // Strips clipped to the buffer, so that no window is too small for it;
  // where the strips of a tiny window overlap, their pixels are lightened
  // twice.
  const int top_rows = std::min(BORDER, h);
  const int side_columns = std::min(BORDER, w);
  if (w > 2 * BORDER) {
    blit_brighten(buffer + BORDER, w - 2 * BORDER, top_rows, w);
    blit_brighten(buffer + static_cast<std::ptrdiff_t>(h - top_rows) * w + BORDER, w - 2 * BORDER, top_rows,
                  w);
  }
  blit_brighten(buffer, side_columns, h, w);
  blit_brighten(buffer + (w - side_columns), side_columns, h, w);
  const auto light = static_cast<std::uint8_t>(win_resolve_color(COLOR_SYS_2) & 0xFF);
  const auto dark = static_cast<std::uint8_t>(win_resolve_color(COLOR_SYS_3) & 0xFF);
  blit_frame(buffer, w, 0, 0, w - 1, h - 1, color_table[0]);
  if (w >= 3 && h >= 3)
    blit_bevel_frame(buffer, w, 1, 1, w - 2, h - 2, light, dark);
  if (w >= 11 && h >= 11)
    blit_bevel_frame(buffer, w, BORDER, BORDER, w - 1 - BORDER, h - 1 - BORDER, dark, light);
}
