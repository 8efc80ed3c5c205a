// The window manager: a stack of rectangular windows, each with its own
// 8-bit pixel buffer, composed onto the screen with clipping so that every
// screen pixel is written once per refresh and the cursor stays on top.
// Window 0 is the bare screen behind all windows. Drawing writes into a
// window's buffer only; the refresh operations put it on the screen.
//
// Every operation takes a window id; an id that names no window, or a call
// before win_start, is ignored (result -1, 0 or null).
#pragma once

#include <cstdint>

#include "platform/rect.h"

struct Button;

// Copies `width` x `height` pixels between two buffers (blit_copy_keyed by
// default): how a WIN_TRANSPARENT window is laid over what is below it.
using WinCopyFn = void (*)(const std::uint8_t* source, int width, int height, int source_pitch,
                           std::uint8_t* destination, int destination_pitch);

// Window flags.
constexpr unsigned WIN_USE_DEFAULT_FLAGS = 0x1;
constexpr unsigned WIN_NO_RAISE = 0x2;
constexpr unsigned WIN_ON_TOP = 0x4;
constexpr unsigned WIN_HIDDEN = 0x8;
constexpr unsigned WIN_MODAL = 0x10;
constexpr unsigned WIN_TRANSPARENT = 0x20;
constexpr unsigned WIN_NO_CLICK_RAISE = 0x40;
constexpr unsigned WIN_DRAGGABLE = 0x80;
constexpr unsigned WIN_ALIGN_X4 = 0x100;

// Init flags of win_start (remembered as the default window flags).
constexpr unsigned WIN_INIT_BUFFER = 0x1;
constexpr unsigned WIN_INIT_INPUT_FLAG = 0x200;

constexpr int WIN_MAX_WINDOWS = 50;

// Colour arguments: 0..255 a palette index, then the symbolic colours.
constexpr int COLOR_PATTERN = 0x100;
constexpr int COLOR_SYS_1 = 0x101;
constexpr int COLOR_SYS_2 = 0x102;
constexpr int COLOR_SYS_3 = 0x103;
constexpr int COLOR_SYS_4 = 0x104;
constexpr int COLOR_SYS_5 = 0x105;
constexpr int COLOR_SYS_6 = 0x106;

// Text flags in the high 16 bits of a print colour.
constexpr int TEXT_FIXED_WIDTH = 0x40000;
constexpr int TEXT_REDRAW = 0x1000000;
constexpr int TEXT_NO_FILL = 0x2000000;
constexpr int TEXT_CUT_TO_FIT = 0x4000000;

// Init error codes of win_start.
enum WinInitError : int {
  WIN_ERR_VIDEO = 1,
  WIN_ERR_MEMORY = 2,
  WIN_ERR_FONTS = 3,
  WIN_ERR_ALREADY_STARTED = 4,
  WIN_ERR_NOT_STARTED = 5,
  WIN_ERR_TOO_LARGE = 6,
  WIN_ERR_ARCHIVE = 7,
  WIN_ERR_SILENT_STOP = 8,
  WIN_ERR_SECOND_INSTANCE = 9,
  WIN_ERR_NO_TITLE = 10,
  WIN_ERR_INPUT = 11,
};

struct Window {
  int id;
  unsigned flags;
  Rect rect; // on screen; right = left + width - 1, bottom = top + height - 1
  int width;
  int height;
  int color; // fill colour, symbolic colours resolved at creation
  int pattern_x;
  int pattern_y;
  std::uint8_t* buffer;   // width x height, row after row
  Button* buttons;        // newest first
  Button* hover_button;   // the button the mouse is over
  Button* pressed_button; // the button a mouse button went down on
  WinCopyFn trans_copy;
};

// The mode setter returns -1 on failure, 8 to ask for a silent stop.
using WinModeFn = int (*)();

int win_start(WinModeFn set_mode, unsigned init_flags);
void win_stop();
void win_set_title(const char* title);
const char* win_title();
int win_message_box(const char* text);

int win_create(int x, int y, int width, int height, int color, unsigned flags);
void win_delete(int id);
void win_show(int id);
void win_hide(int id);
void win_redraw(int id);
void win_move(int id, int x, int y);
void win_drag_move(int id);
void win_redraw_rect(int id, const Rect& rect);
void win_refresh_screen(const Rect& rect);
// `target` is a picture of exactly `rect` (pitch = its width), or null for
// the screen.
void win_refresh_screen_rect(const Rect& rect, std::uint8_t* target);
// The windows under the cursor's rectangle, composed into `target`.
void win_compose_under_cursor(std::uint8_t* target);

void win_fill_rect(int id, int x, int y, int width, int height, int color);
void win_print_text(int id, const char* text, int width, int x, int y, int color);
void win_print_lines(int id, const char* const* lines, int count, int width, int x, int y, int color);
void win_draw_line(int id, int x1, int y1, int x2, int y2, int color);
void win_draw_box(int id, int ulx, int uly, int lrx, int lry, int color);
void win_bevel_frame(int id, int ulx, int uly, int lrx, int lry, int light, int dark);

Window* win_find(int id);
std::uint8_t* win_get_buffer(int id);
int win_get_width(int id);
int win_get_height(int id);
int win_get_rect(int id, Rect* rect);
int win_at_point(int x, int y);
void win_set_background_color(int index);
void win_set_blit_function(int id, WinCopyFn copy);

// A colour argument resolved to a palette index (symbolic colours through
// the colour table); the high 16 bits pass through. 0x100 stays 0x100 when
// a background pattern exists.
int win_resolve_color(int color);
