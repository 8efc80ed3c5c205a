// Scrolling lists: creation, items, selection and drawing.
#include "winsys/list.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/debug.h"
#include "platform/input.h"
#include "winsys/list_state.h"
#include "winsys/named_window.h"
#include "winsys/widget_state.h"

namespace {

void ignore_index(int) {}
void ignore() {}

void erase_black(int x, int y, int width, int height) {
  named_win_fill_rect_rgb(x, y, width, height, 0.0f, 0.0f, 0.0f);
}

void flush_area(int x, int y, int width, int height) {
  if (width > 0 && height > 0)
    named_win_redraw_rect(x, y, x + width - 1, y + height - 1);
}

} // namespace

const char* list_item(const ListDevice& list, int index) {
  if (list.items == nullptr || index < 0 || index >= list.item_count || list.items[index] == nullptr)
    return "";
  return list.items[index];
}

ListDevice* list_create(int x, int y, int width, int height, unsigned flags) {
  auto* list = new (std::nothrow) ListDevice{};
  if (list == nullptr) {
    dbg_print("Error - Allocating new list device.\n");
    return nullptr;
  }
  const std::uint32_t now = clock_ms();
  *list = ListDevice{.x = x,
                     .y = y,
                     .width = width,
                     .height = height,
                     .flags = flags,
                     .items = nullptr,
                     .item_count = 0,
                     .visible_count = 0,
                     .top = -1,
                     .selected = -1,
                     .on_select = ignore_index,
                     .on_type_ahead_end = ignore_index,
                     .on_double_click = ignore_index,
                     .erase = erase_black,
                     .flush = flush_area,
                     .on_scroll = ignore,
                     .on_visible_change = ignore,
                     .font = 0,
                     .line_gap = 1,
                     .color = 0,
                     .selected_color = 0,
                     .last_poll = now,
                     .press_time = now,
                     .last_click = now,
                     .held = 0,
                     .key_repeating = 0,
                     .key_repeat_start = now,
                     .type_ahead_time = now,
                     .type_ahead_active = 0,
                     .type_ahead_match = 0,
                     .type_ahead_length = 0,
                     .single_click = 0};
  return list;
}

void list_delete(ListDevice* list) {
  delete list;
}

void list_load_items(ListDevice& list, const char* const* items, int count, int font, int line_gap, int color,
                     int selected_color) {
  list.items = items;
  list.item_count = items != nullptr && count > 0 ? count : 0;
  list.font = font;
  list.line_gap = line_gap;
  list.color = color;
  list.selected_color = selected_color;
  list.top = -1;
  list.selected = -1;
}

void list_set_items(ListDevice& list, void*, const char* const* items, int count, int font, int color,
                    int selected_color) {
  list_load_items(list, items, count, font, 1, color, selected_color);
  list.top = 0;
  list_draw(list);
}

void list_set_callbacks(ListDevice& list, ListIndexFn on_select, ListAreaFn erase, ListAreaFn flush) {
  if (on_select != nullptr)
    list.on_select = on_select;
  if (erase != nullptr)
    list.erase = erase;
  if (flush != nullptr)
    list.flush = flush;
}

void list_set_top(ListDevice& list, int index) {
  // A top outside the items would show nothing at all.
  if (index >= list.item_count)
    index = list.item_count - 1;
  if (index < 0)
    index = 0;
  if (index == list.top)
    return;
  list.top = index;
  list_draw(list);
}

void list_scroll_into_view(ListDevice& list) {
  if (list.selected < 0)
    return;
  // Before the first draw nothing is visible yet; the selection then
  // becomes the one item known to be shown.
  const int visible = list.visible_count > 0 ? list.visible_count : 1;
  int top = list.top < 0 ? 0 : list.top;
  if (list.selected < top)
    top = list.selected;
  else if (list.selected >= top + visible)
    top = list.selected - visible + 1;
  if (top != list.top) {
    list.top = top;
    list.on_scroll();
  }
}

int list_select(ListDevice& list, int index) {
  if (index < 0 || index >= list.item_count)
    return 0;
  list.selected = index;
  list_scroll_into_view(list);
  list_draw(list);
  return 1;
}

int list_select_notify(ListDevice& list, int index) {
  if (list_select(list, index) == 0)
    return 0;
  list.on_select(index);
  return 1;
}

int list_get_selected(const ListDevice& list) {
  return list.selected;
}
int list_get_top(const ListDevice& list) {
  return list.top;
}

void list_clear_selection(ListDevice& list) {
  list.selected = -1;
  list_draw(list);
}

void list_draw(ListDevice& list) {
  const FontScope scope(list.font);
  list.erase(list.x, list.y, list.width, list.height);
  const int window = named_win_current_id();
  const int line_height = font_line_height();
  const bool multiline = (list.flags & LIST_MULTILINE) != 0;
  int drawn = 0;
  int offset = 0;
  for (int i = list.top < 0 ? 0 : list.top; i < list.item_count && line_height > 0; ++i) {
    if (list.height - offset < line_height)
      break;
    const char* item = list_item(list, i);
    const int color = i == list.selected ? list.selected_color : list.color;
    if (multiline) {
      const int lines = named_win_print_wrapped(window, item, list.width, list.height - offset, list.x,
                                                list.y + offset, color, 2);
      offset += lines * line_height + list.line_gap;
    } else {
      named_win_print_aligned(window, item, static_cast<int>(strnlen(item, NAMED_PRINT_MAX)), list.width,
                              list.y + offset + line_height, list.x, list.y + offset, color, 2);
      offset += line_height + list.line_gap;
    }
    ++drawn;
  }
  const bool changed = drawn != list.visible_count;
  list.visible_count = drawn;
  if (multiline && changed)
    list.on_visible_change();
  list.flush(list.x, list.y, list.width, list.height);
}
