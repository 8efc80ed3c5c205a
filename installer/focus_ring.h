// The focus ring: keyboard navigation among the controls of one screen.
// Each control registers a named frame rectangle and a key handler; one of
// them is current and framed in the highlight colour, the others in black.
// Tab, the arrow keys and mouse clicks move the focus, and every key goes
// to the current control's handler. The ring knows one window at a time:
// the one current when focus_init ran.
#pragma once

inline constexpr int FOCUS_SLOTS = 32;
inline constexpr int FOCUS_NAME_SIZE = 33; // 32 characters and the terminator

using FocusHandler = int (*)(int key);

// Frees every slot and takes the current window's width; the normal frame
// colour becomes black and the highlight's palette index is looked up again.
void focus_init();
// Stores the highlight colour (5-bit components) and its palette index. 1.
int focus_set_highlight_color(int r, int g, int b);
// Registers a control: the slot of the same name (any letter case) is
// reused, else the first free one. The frame is drawn normal; the control
// that lands in slot 0 becomes current and is drawn highlighted. The slot
// index, or -1 (nothing drawn) when every slot is taken.
int focus_add(const char* name, int x, int y, int w, int h, FocusHandler handler);
// Frees the slot of that name without redrawing; the count left, or -1.
int focus_remove(const char* name);
// Frees every slot; no slot is current afterwards. 1.
int focus_clear();
// Makes slot `index` current, wrapping below 0 to the last slot and at the
// count to 0, and redraws the two frames that changed. The current index.
int focus_select(int index);
int focus_prev();
int focus_next();
// focus_select of the named slot; -1 when no slot in use has the name.
int focus_select_name(const char* name);
// The current control's name, or null.
const char* focus_current_name();
// With the left button down this pass, the first control under the mouse
// becomes current; then the current control's handler gets `key`. Its
// result, or 0 without a current control or handler.
int focus_mouse(int key);

// What the ring holds, for the screens and their tests.
int focus_count();
int focus_current();
// The palette indices the frames are drawn in.
int focus_highlight_index();
int focus_normal_index();
