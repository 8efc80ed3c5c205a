// Scrolling lists: a column of text items in a rectangle of the current
// named window, one of them highlighted as the selection, scrolled so that
// the selection stays visible, driven by the mouse, the arrow keys and
// type-ahead, reporting changes through callbacks.
#pragma once

#include <cstdint>

// Items are word-wrapped paragraphs instead of single lines.
constexpr unsigned LIST_MULTILINE = 0x1;
// The area's background is saved and restored instead of erased (accepted,
// not acted on: erase is always used).
constexpr unsigned LIST_SAVE_BACKGROUND = 0x2;
// Key flags of list_key.
constexpr unsigned LIST_KEY_ARROWS = 0x1;
constexpr unsigned LIST_TYPE_AHEAD = 0x8;
// The key flags list_input passes.
constexpr unsigned LIST_INPUT_KEY_FLAGS = 0xD;

constexpr std::uint32_t LIST_POLL_MS = 33;
constexpr std::uint32_t LIST_DOUBLE_CLICK_MS = 250;
constexpr std::uint32_t LIST_REPEAT_MS = 500;
constexpr std::uint32_t LIST_TYPE_AHEAD_MS = 500;

using ListIndexFn = void (*)(int index);
using ListAreaFn = void (*)(int x, int y, int width, int height);
using ListNotifyFn = void (*)();

struct ListDevice {
  int x, y, width, height; // in the current named window
  unsigned flags;
  const char* const* items; // owned by the caller
  int item_count;
  int visible_count; // items drawn by the last draw
  int top;           // first drawn item, -1 until items are shown
  int selected;      // -1 for none
  ListIndexFn on_select;
  ListIndexFn on_type_ahead_end;
  ListIndexFn on_double_click;
  ListAreaFn erase;
  ListAreaFn flush;
  ListNotifyFn on_scroll;
  ListNotifyFn on_visible_change;
  int font;
  int line_gap;
  int color;
  int selected_color;
  std::uint32_t last_poll;
  std::uint32_t press_time;
  std::uint32_t last_click;
  int held;
  int key_repeating;
  std::uint32_t key_repeat_start;
  std::uint32_t type_ahead_time;
  int type_ahead_active;
  int type_ahead_match;
  int type_ahead_length;
  int single_click;
};

// A new list, or null (with a message to the debug output).
ListDevice* list_create(int x, int y, int width, int height, unsigned flags);
void list_delete(ListDevice* list);
// `scroll_bar` must be null: there are no scroll bars.
void list_set_items(ListDevice& list, void* scroll_bar, const char* const* items, int count, int font,
                    int color, int selected_color);
void list_load_items(ListDevice& list, const char* const* items, int count, int font, int line_gap, int color,
                     int selected_color);
// Each non-null argument replaces its callback.
void list_set_callbacks(ListDevice& list, ListIndexFn on_select, ListAreaFn erase, ListAreaFn flush);
void list_set_top(ListDevice& list, int index);
// 0 for an index outside the items.
int list_select(ListDevice& list, int index);
int list_select_notify(ListDevice& list, int index);
int list_get_selected(const ListDevice& list);
int list_get_top(const ListDevice& list);
void list_clear_selection(ListDevice& list);
void list_draw(ListDevice& list);
// One mouse poll; 0 when less than LIST_POLL_MS passed since the last one.
int list_mouse(ListDevice& list);
// One key (below 0: none this pass); 1 when the list changed.
int list_key(ListDevice& list, int key, unsigned key_flags);
// list_mouse, then list_key with LIST_INPUT_KEY_FLAGS when keys are on.
int list_input(ListDevice& list, int key, int keys_enabled);
