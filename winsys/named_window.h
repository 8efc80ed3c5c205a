// Named windows: the layer through which the installer uses the window
// system. It keeps up to 16 windows under names, a current window that most
// operations act on, a stack of saved current windows and the text
// attributes (font, colour, highlight colour, flags), and offers printing,
// filling and pictures in the current window. It also starts and stops the
// whole window system and turns start-up failures into messages.
//
// Names are compared without regard to ASCII case; a name longer than 31
// characters is cut. Positions and sizes marked "scaled" are multiplied by
// the current window's scale factors (always 1.0 here).
#pragma once

#include <cstdint>

#include "platform/rect.h"

struct Region;
struct NamedButton;

constexpr int NAMED_WIN_COUNT = 16;
constexpr int NAMED_WIN_NAME_SIZE = 32; // at most 31 characters
constexpr int NAMED_WIN_STACK_SIZE = 16;

// Text flags: the default, and the two bits this layer itself reads.
constexpr int NAMED_TEXT_NO_FILL = 0x2000000; // index 0 of drawn text is not copied
constexpr int NAMED_TEXT_GROW = 0x10000;      // the font draws one pixel wider and taller
constexpr int NAMED_TEXT_FLAGS_DEFAULT = NAMED_TEXT_NO_FILL | NAMED_TEXT_GROW;

// Window flags every named window gets added (WIN_USE_DEFAULT_FLAGS,
// WIN_ALIGN_X4).
constexpr unsigned NAMED_WIN_ADDED_FLAGS = 0x101;

// Alignments of named_win_print_aligned and named_win_print_wrapped.
enum NamedAlign : int {
  NAMED_ALIGN_LEFT = 0,
  NAMED_ALIGN_RIGHT = 1,
  NAMED_ALIGN_CENTRE = 2,
};

// The longest text named_win_print_aligned draws, in characters.
constexpr int NAMED_PRINT_MAX = 255;
// The buffer a start-up message is formatted into, terminator included.
constexpr int NAMED_START_MESSAGE_SIZE = 100;

struct NamedWindow {
  char name[NAMED_WIN_NAME_SIZE]; // empty when the entry is free
  int window;                     // window id, -1 when free
  int width;                      // size given at creation
  int height;
  Region** regions;   // a slot may be empty
  int current_region; // the region being built
  int region_count;
  int change_count; // grows whenever a region of the window is deleted
  NamedButton* buttons;
  int button_count;
  int text_x; // text position (already scaled)
  int text_y;
  int color;
  unsigned flags; // as given, plus NAMED_WIN_ADDED_FLAGS
  float scale_x;
  float scale_y;
};

// Optional hooks called with the entry index on create, select, delete and
// before an image is shown.
using NamedWinHook = void (*)(int index);
struct NamedWinHooks {
  NamedWinHook on_create;
  NamedWinHook on_select;
  NamedWinHook on_delete;
  NamedWinHook on_show;
};
void named_win_set_hooks(const NamedWinHooks& hooks);

// Where named_win_start finds its start-up messages by key ("ErrInitVideo",
// ...): the program's message strings. Without a source, or for a key the
// source does not know (null), the key itself is shown.
using NamedWinStringsFn = const char* (*)(const char* key);
void named_win_set_strings(NamedWinStringsFn strings);

// How named_win_start ends the process after a start-up failure; std::exit
// unless replaced (tests replace it). nullptr restores the default.
using NamedWinExitFn = void (*)(int status);
void named_win_set_exit(NamedWinExitFn exit_fn);

// Starts the window system in video mode `mode` (1 = 640x480) with the
// init flags of win_start: text attributes to their defaults, every entry
// free, the library's memory routed to the tracked allocator, then the mode's
// default font. On failure it shows the start-up message with
// win_message_box and ends the process with status 1 (silently for a silent
// stop); returns 1 otherwise.
int named_win_start(int mode, unsigned init_flags);
// Deletes every named window, closes the archive's databases and stops the
// window system.
void named_win_stop();

// Windows.
int named_win_create(const char* name, int x, int y, int width, int height, int color, unsigned flags);
int named_win_delete(const char* name);
int named_win_select(const char* name);
int named_win_select_index(int index);
int named_win_exists(const char* name);
int named_win_push(const char* name);
int named_win_pop();
int named_win_current_index(); // -1 when none
int named_win_current_id();
int named_win_id_of(int index);
// The entry at `index`, or null when out of range (free entries included).
NamedWindow* named_win_entry(int index);
// The current entry when it is in use, else null.
NamedWindow* named_win_current();
int named_win_show();
int named_win_hide();
int named_win_redraw();
int named_win_redraw_rect(int ulx, int uly, int lrx, int lry);
std::uint8_t* named_win_get_buffer();
int named_win_get_rect(Rect& rect);
int named_win_width();
int named_win_height();
int named_win_screen_width();
int named_win_screen_height();

// Text attributes.
int named_win_get_font();
void named_win_set_font(int font);
void named_win_set_text_rgb(float red, float green, float blue);
void named_win_set_highlight_rgb(float red, float green, float blue);
int named_win_text_color();
int named_win_highlight_color();
int named_win_get_text_flags();
void named_win_set_text_flags(int flags);
void named_win_reset_text();

// Printing. The colour arguments carry text flags above bit 15.
void named_win_goto(int x, int y);
int named_win_print(const char* text);
int named_win_print_at(const char* text, int width, int x, int y, int color);
void named_win_print_aligned(int window, const char* text, int length, int width, int bottom, int x, int y,
                             int color, int alignment);
// Draws only the columns x + first .. x + last (inclusive) of what
// named_win_print_aligned draws with the same arguments and leaves every
// other pixel alone; only the characters that can reach those columns are
// rendered. Monospaced text (TEXT_MONO) is drawn as a whole line.
// Where named_win_print_aligned puts a picture `tw` columns wide (after the
// text flags' growth) in an area `width` wide: its column 0 lands at area
// column `origin`, and the area shows columns [shown_first, shown_end).
struct LinePlacement {
  long long origin;
  long long shown_first;
  long long shown_end;
};
LinePlacement named_win_place_line(long long tw, long long width, int alignment);
void named_win_print_aligned_columns(int window, const char* text, int length, int width, int bottom, int x,
                                     int y, int color, int alignment, int first, int last);
// Returns the number of lines the text was wrapped into.
int named_win_print_wrapped(int window, const char* text, int width, int height, int x, int y, int color,
                            int alignment);
// `start_width` is the width already taken on the first line.
int named_win_count_lines(const char* text, int width, int start_width);

// The wrap itself: the lines of `text` for `width`, each a separate
// allocation (named_win_free_lines). Returns the count; *lines is null when
// the count is 0.
int named_win_wrap(const char* text, int width, int start_width, char*** lines);
void named_win_free_lines(char** lines, int count);

// Fills and pictures of the current window.
int named_win_fill_rgb(float red, float green, float blue);
int named_win_fill_rect_rgb(int x, int y, int width, int height, float red, float green, float blue);
// `reserve` (256 bytes or null) marks palette entries the picture must not
// use.
int named_win_show_picture(const char* name, const std::uint8_t* reserve);
int named_win_show_image(const std::uint8_t* image, int width, int height);
int named_win_blit(const std::uint8_t* image, int width, int height, int x, int y, int pitch);
int named_win_blit_trans(const std::uint8_t* image, int width, int height, int x, int y, int pitch);
