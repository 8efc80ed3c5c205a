// Small controls placed in windows: text fields (one-line areas of fixed
// width, cleared and redrawn whole), the one-line edit box that edits a
// caller's buffer inside a text field, the status bar made of an empty and
// a full picture of equal size, and value displays that print a watched
// value each time win_run_updates runs.
//
// Nothing reaches the screen from a text field until text_field_refresh;
// the edit box and the status bar put their own rectangles on screen.
#pragma once

#include <cstdint>

// Empties the update slots and the text-field table and deletes the status
// bar. Call once the window system has started.
void widget_init();
// Frees the text-field table and deletes the status bar.
void widget_exit();
// Frees every text field and every value display of the window.
void widget_remove_window(int window);

// Text fields, addressed by handle (table index + 1). A handle outside the
// table or of a free field gives 0 and does nothing.
int text_field_create(int window, int x, int y, int width, int font, int align, int color, int background);
// text_field_create in the current named window; -1 when there is none.
int named_text_field_create(int x, int y, int width, int font, int align, int color, int background);
int text_field_set(int handle, const char* text);
int text_field_set_len(int handle, const char* text, int length);
int text_field_refresh(int handle);
int text_field_remove(int handle);

struct TextField {
  int window;
  int active;
  int x, y;
  int width;
  int height;
  int align; // 0 left, 1 right, 2 centre
  int color; // palette index with text flags in the high 16 bits
  int background;
  int font;
};
// The field of an active handle, or null.
const TextField* text_field_get(int handle);

// The one-line edit box: one edit at a time.
using EditBoxCallback = void (*)();
// Starts editing `buffer` (at least max_len + 1 bytes, terminated) in the
// field; ignored while an edit is active. With `poll`, the box reads its
// keys itself on every input pass.
void edit_box_begin(int field, char* buffer, int max_len, EditBoxCallback callback, int poll);
// One key; -1 and -2 (no key this pass) only blink the cursor.
void edit_box_key(int key);
// Finishes the edit and frees its text field.
void edit_box_end();

struct EditBoxState {
  int editing;
  int field;
  int max_len;
  int cursor;
  int length;
  int view_start;
  int view_len;
  int cursor_visible;
  int cursor_x; // where the cursor was drawn last
};
EditBoxState edit_box_state();

constexpr std::uint32_t EDIT_BLINK_MS = 500;

// The status bar. The bar name, module name and source line are taken as
// the callers pass them and not examined: there is one bar.
void status_bar_create(const char* name, int window, const char* full_picture, const char* empty_picture,
                       int x, int y, const char* module, int line);
void status_bar_delete(const char* name, const char* module, int line);
void status_bar_set(const char* name, int position, int end, const char* module, int line);
void status_bar_set_range(const char* name, float a, float b, const char* module, int line);
void status_bar_step(const char* name, float t, const char* module, int line);
void status_bar_get(const char* name, int* fill, int* start, int* end, const char* module, int line);
void status_bar_put(const char* name, int fill, int start, int end, const char* module, int line);
// 1 while a bar exists.
int status_bar_active();

// Value displays: the low byte of `type` is the input type, the second
// byte the output type.
constexpr int UPDATE_INT = 0x1;
constexpr int UPDATE_FLOAT = 0x2;
constexpr int UPDATE_FIXED = 0x4;
constexpr int UPDATE_TEXT = 0x8;
constexpr int UPDATE_NO_VALUE = 0x10;
constexpr int UPDATE_SHOW_INT = 0x100;
constexpr int UPDATE_SHOW_FLOAT = 0x200;
constexpr int UPDATE_SHOW_PERCENT = 0x400;
constexpr int UPDATE_CALL = 0x800;
constexpr int WIN_UPDATE_SLOTS = 32;

using WinUpdateFn = void (*)(void* value);
// The slot taken (0..31), or -1 when all are in use.
int win_register_update(int window, int x, int y, WinUpdateFn callback, void* value, int type, int color);
void win_run_updates();
// 1, or 0 for a slot outside 0..31 or an empty one.
int win_delete_update(int slot);
// The text a record would print now (for the record in `slot`): false when
// the slot is empty or the record prints nothing. Bounded by `size`.
bool win_update_format(int slot, char* out, int size);
