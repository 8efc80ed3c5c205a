// Scrolling lists: creation, items, selection and drawing.
#include "winsys/list.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/debug.h"
#include "platform/input.h"
#include "winsys/list_state.h"
#include "winsys/named_window.h"
#include "winsys/widget_state.h"
#include "winsys/window_manager.h"

namespace {

// No-op index callback that list_create installs for on_select, on_type_ahead_end and
// on_double_click, so input and selection code can call them without checking for null.
void ignore_index(int) {}
// No-op notifier that list_create installs for on_scroll and on_visible_change; list_set_callbacks
// cannot replace either one.
void ignore() {}

// Default erase: paints the area black. last_draw_reusable allows the pixel-moving scroll in
// list_draw_step only while erase is still this function.
void erase_black(int x, int y, int width, int height) {
  named_win_fill_rect_rgb(x, y, width, height, 0.0f, 0.0f, 0.0f);
}

// Default flush: turns a size into inclusive corners, so (10, 20, 5, 3) redraws x 10..14 and y
// 20..22. An area with no width or height is skipped.
void flush_area(int x, int y, int width, int height) {
  if (width > 0 && height > 0)
    named_win_redraw_rect(x, y, x + width - 1, y + height - 1);
}

} // namespace

// Returns the item text after checking the array, the range and the entry, and gives "" for a
// missing item. Drawing, hit testing and type-ahead can then measure and print without their own
// checks.
const char* list_item(const ListDevice& list, int index) {
  if (list.items == nullptr || index < 0 || index >= list.item_count || list.items[index] == nullptr)
    return "";
  return list.items[index];
}

// Uses nothrow allocation, so a failure yields null and a debug message instead of an exception.
// Every field is then set explicitly: top and selected start at -1, callbacks start as the no-ops,
// and all timers start at the same clock reading.
ListDevice* list_create(int x, int y, int width, int height, unsigned flags) {
  auto* list = new (std::nothrow) ListDevice{};
  if (list == nullptr) {
    dbg_print("Error - Allocating new list device.\n");
    return nullptr;
  }
  // A single clock reading is used for every timestamp. Because of this, a list_mouse call within
  // LIST_POLL_MS of creation returns 0, and the first click cannot pair with a fake earlier click
  // as a double click.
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
                     .single_click = 0,
                     .drawn = {}};
  // The caller owns the device and releases it with list_delete.
  return list;
}

void list_delete(ListDevice* list) {
  // Frees only the device. The items array stays with the caller.
  delete list;
}

void list_load_items(ListDevice& list, const char* const* items, int count, int font, int line_gap, int color,
                     int selected_color) {
  // Invalidating the snapshot forces the next list_draw_step to do a full list_draw, so pixels of
  // the old items are never scrolled or reused.
  list.drawn.valid = 0;
  list.items = items;
  // A null array or a non-positive count gives an empty list; for example, count -3 becomes 0.
  list.item_count = items != nullptr && count > 0 ? count : 0;
  list.font = font;
  list.line_gap = line_gap;
  list.color = color;
  list.selected_color = selected_color;
  // A top of -1 marks the items as not yet shown. list_draw then starts at item 0, and
  // list_scroll_into_view treats the top as 0.
  list.top = -1;
  list.selected = -1;
}

void list_set_items(ListDevice& list, void*, const char* const* items, int count, int font, int color,
                    int selected_color) {
  // The scroll_bar argument is ignored and the line gap is fixed at 1. Setting top to 0 before
  // drawing makes the new items visible at once.
  list_load_items(list, items, count, font, 1, color, selected_color);
  list.top = 0;
  list_draw(list);
}

// A null argument keeps the current callback, so a caller can replace just one of them.
void list_set_callbacks(ListDevice& list, ListIndexFn on_select, ListAreaFn erase, ListAreaFn flush) {
  if (on_select != nullptr)
    list.on_select = on_select;
  if (erase != nullptr)
    list.erase = erase;
  if (flush != nullptr)
    list.flush = flush;
}

// Clamps into 0..item_count-1; with 10 items an index of 15 becomes 9. An empty list drops to -1
// and then 0. An unchanged top skips the redraw.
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

// Moves top by the least amount needed. With top 4 and 5 visible items (4..8), a selection of 11
// gives top 7, showing 7..11, and a selection of 2 gives top 2. This function does not redraw;
// callers must draw afterwards.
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
  // Moving from -1 to 0 counts as a change, so the first scroll into view also calls on_scroll.
  if (top != list.top) {
    list.top = top;
    list.on_scroll();
  }
}

// An index outside the items changes nothing and returns 0. The selection is set even when the
// index equals the current one. on_select is not called here.
int list_select(ListDevice& list, int index) {
  if (index < 0 || index >= list.item_count)
    return 0;
  // The old top and selection are saved before they change, because list_draw_step compares them
  // with the draw snapshot to decide what can be reused.
  const int old_top = list.top;
  const int old_selected = list.selected;
  list.selected = index;
  list_scroll_into_view(list);
  list_draw_step(list, old_top, old_selected);
  return 1;
}

// Calls on_select only after list_select succeeded, and also when the index was already selected.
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
  // Leaves top as it is and redraws the whole list, so the old highlight disappears.
  list.selected = -1;
  list_draw(list);
}

void list_draw(ListDevice& list) {
  // The font stays selected for the whole draw, so font_line_height and printing use the list's
  // font.
  const FontScope scope(list.font);
  list.erase(list.x, list.y, list.width, list.height);
  const int window = named_win_current_id();
  const int line_height = font_line_height();
  const bool multiline = (list.flags & LIST_MULTILINE) != 0;
  int drawn = 0;
  int offset = 0;
  // Prints items from top downwards while a full line still fits. With height 50, line height 12
  // and gap 1, rows start at offsets 0, 13 and 26. At offset 39 only 11 rows remain, so the loop
  // stops after 3 items. A zero line height draws nothing.
  for (int i = list.top < 0 ? 0 : list.top; i < list.item_count && line_height > 0; ++i) {
    if (list.height - offset < line_height)
      break;
    const char* item = list_item(list, i);
    const int color = i == list.selected ? list.selected_color : list.color;
    if (multiline) {
      // The printed line count decides how far the next item starts; the available height is the
      // part of the list still unused.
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
  // on_visible_change fires only for wrapped lists and only when the number of shown items differs
  // from the last draw.
  const bool changed = drawn != list.visible_count;
  list.visible_count = drawn;
  if (multiline && changed)
    list.on_visible_change();
  // The whole rectangle is flushed once, after all printing, to show the new contents.
  list.flush(list.x, list.y, list.width, list.height);
  // Records everything the pixels depend on. last_draw_reusable compares this snapshot before
  // list_draw_step moves or partly repaints pixels.
  list.drawn = ListDevice::Drawn{.valid = 1,
                                 .window = window,
                                 .x = list.x,
                                 .y = list.y,
                                 .width = list.width,
                                 .height = list.height,
                                 .flags = list.flags,
                                 .items = list.items,
                                 .item_count = list.item_count,
                                 .font = list.font,
                                 .line_gap = list.line_gap,
                                 .color = list.color,
                                 .selected_color = list.selected_color,
                                 .top = list.top,
                                 .selected = list.selected,
                                 .visible_count = list.visible_count};
}

namespace {

// Whether the pixels of the last draw are still what a draw would start
// from: same window, place, items and looks, and nothing but the top and
// the selection changed.
bool last_draw_reusable(const ListDevice& list, int old_top, int old_selected, int line_height) {
  const ListDevice::Drawn& d = list.drawn;
  // The window id is compared because list_draw_step works directly in the current window's pixel
  // buffer.
  const int window = named_win_current_id();
  // A shadowed colour draws a row taller than the item's band, so items
  // overlap and only a whole draw gives the right result.
  const auto shadow = static_cast<int>(TEXT_SHADOW);
  // Compares old_top and old_selected, not the list's own fields, because the callers have already
  // stored the new values there. Wrapped lists are excluded because their item heights vary. The
  // bounds tests keep every row copied by list_draw_step inside the window's buffer.
  return d.valid != 0 && d.window == window && d.x == list.x && d.y == list.y && d.width == list.width &&
         d.height == list.height && d.flags == list.flags && d.items == list.items &&
         d.item_count == list.item_count && d.font == list.font && d.line_gap == list.line_gap &&
         d.color == list.color && d.selected_color == list.selected_color && d.top == old_top &&
         d.selected == old_selected && d.visible_count == list.visible_count && list.erase == erase_black &&
         (list.flags & LIST_MULTILINE) == 0 && (list.color & shadow) == 0 &&
         (list.selected_color & shadow) == 0 && list.line_gap >= 0 && line_height > 0 && old_top >= 0 &&
         list.x >= 0 && list.y >= 0 && list.width > 0 && list.x + list.width <= win_get_width(window) &&
         list.y + list.height <= win_get_height(window);
}

// Erases and prints item `index` in its band; the band's rectangle.
Rect draw_band(const ListDevice& list, int index, int line_height) {
  // Places the band by its distance from top. With top 3, index 5, line height 12 and gap 1,
  // band_y is list.y + 26. Only line_height rows are erased, so the gap rows are left alone.
  const int band_y = list.y + (index - list.top) * (line_height + list.line_gap);
  list.erase(list.x, band_y, list.width, line_height);
  const char* item = list_item(list, index);
  named_win_print_aligned(named_win_current_id(), item, static_cast<int>(strnlen(item, NAMED_PRINT_MAX)),
                          list.width, band_y + line_height, list.x, band_y,
                          index == list.selected ? list.selected_color : list.color, 2);
  // Returns the band's rectangle with inclusive corners. The caller uses only left and top.
  return Rect{list.x, band_y, list.x + list.width - 1, band_y + line_height - 1};
}

} // namespace

// Updates only what changed when possible. For a one-band scroll it moves the pixel rows, then
// repaints the entering item and the items whose highlight changed. Every other case falls back to
// a full list_draw.
void list_draw_step(ListDevice& list, int old_top, int old_selected) {
  const FontScope scope(list.font);
  const int line_height = font_line_height();
  const int step = line_height + list.line_gap;
  const int visible = list.visible_count;
  const int shift = list.top - old_top;
  // Counts the items a full draw fits, using the same rule as list_draw. With height 50, line
  // height 12 and step 13 this is (50 - 12) / 13 + 1 = 3. A scroll is done in place only when the
  // area is full, so the shown count stays the same after the shift.
  const int capacity = step > 0 ? (list.height - line_height) / step + 1 : 0;
  const bool fits = list.top >= 0 && list.top + visible <= list.item_count;
  // Falls back to a full draw when the snapshot is stale, top moved by more than one, the shown
  // range runs past the items, a scroll happens in a list that is not full, or nothing is shown.
  if (!last_draw_reusable(list, old_top, old_selected, line_height) || shift < -1 || shift > 1 || !fits ||
      (shift != 0 && visible != capacity) || visible < 1) {
    list_draw(list);
    return;
  }
  const int window = named_win_current_id();
  std::uint8_t* pixels = win_get_buffer(window);
  // The buffer is addressed one byte per pixel, with the window width as the row pitch.
  const int pitch = win_get_width(window);
  if (shift != 0) {
    // Every shown item but the one that leaves moves one band: the rows
    // from the top of the first band kept to the bottom of the last one.
    // The gap rows below them are erased background either way.
    const int rows = (visible - 2) * step + line_height;
    // With 3 visible items, step 13 and line height 12, rows is 13 + 12 = 25. That covers the two
    // bands that stay, and each one moves by one step.
    auto row = [&](int r) { return pixels + static_cast<std::ptrdiff_t>(list.y + r) * pitch + list.x; };
    const auto width = static_cast<std::size_t>(list.width);
    if (shift > 0) {
      // Scrolling up copies from the top down, so each source row is read before it is
      // overwritten. Scrolling down, below, copies from the bottom up for the same reason.
      for (int r = 0; r < rows; ++r)
        std::memmove(row(r), row(r + step), width);
    } else {
      for (int r = rows - 1; r >= 0; --r)
        std::memmove(row(r + step), row(r), width);
    }
  }
  // The item that came into view, then the items whose colour changed;
  // each band is drawn once even when it is more than one of these.
  const int entered = shift > 0 ? list.top + visible - 1 : shift < 0 ? list.top : -1;
  // After a scroll down the entering item is the last band; after a scroll up it is the first
  // band.
  if (entered >= 0)
    draw_band(list, entered, line_height);
  // At most two bands change colour: the old selection and the new one.
  std::array<Rect, 2> changed{};
  int count = 0;
  auto shown = [&](int index) { return index >= list.top && index < list.top + visible; };
  // The old selection is skipped when it is the entering band, which was already painted, or when
  // it is no longer shown.
  if (old_selected != list.selected && old_selected != entered && shown(old_selected))
    changed[static_cast<std::size_t>(count++)] = draw_band(list, old_selected, line_height);
  // The new selection is repainted whenever it is shown, even when it did not change.
  if (list.selected != entered && shown(list.selected))
    changed[static_cast<std::size_t>(count++)] = draw_band(list, list.selected, line_height);
  // After a scroll the whole area moved and is flushed at once. Otherwise only the repainted bands
  // are flushed.
  if (shift != 0) {
    list.flush(list.x, list.y, list.width, list.height);
  } else {
    for (int i = 0; i < count; ++i)
      list.flush(changed[static_cast<std::size_t>(i)].left, changed[static_cast<std::size_t>(i)].top,
                 list.width, line_height);
  }
  // Only top and selection are updated in the snapshot; everything else was already shown to
  // match.
  list.drawn.top = list.top;
  list.drawn.selected = list.selected;
}
