// Scrolling lists: the mouse, the arrow keys and type-ahead.
#include <cctype>
#include <cstring>

#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "winsys/list.h"
#include "winsys/list_state.h"
#include "winsys/named_window.h"
#include "winsys/widget_state.h"

namespace {

int lower(int c) {
  // The cast to unsigned char keeps negative char values out of tolower's domain.
  return std::tolower(static_cast<unsigned char>(c));
}

// The item under (px, py), relative to the window, or -1.
int item_at(const ListDevice& list, int py) {
  // Measures with the list's font so the rows match what list_draw printed.
  const FontScope scope(list.font);
  const int line_height = font_line_height();
  const int top = list.top < 0 ? 0 : list.top;
  if (line_height <= 0)
    return -1;
  if ((list.flags & LIST_MULTILINE) == 0) {
    const int step = line_height + list.line_gap;
    if (step <= 0)
      return -1;
    // Rows in a gap count towards the band above. With y 20, py 47, step 13 and top 4, the result
    // is 4 + 27 / 13 = 6. Items past the shown ones give -1.
    const int index = top + (py - list.y) / step;
    return index < top + list.visible_count && index < list.item_count ? index : -1;
  }
  int sum = 0;
  for (int i = top; i < list.item_count; ++i) {
    if (list.height - sum < line_height)
      break;
    // In wrapped lists the item heights are added up until the running bottom passes py.
    sum += named_win_count_lines(list_item(list, i), list.width, 0) * line_height;
    // The item covers the rows above its bottom edge.
    if (list.y + sum > py)
      return i;
    sum += list.line_gap;
  }
  return -1;
}

void click(ListDevice& list, int py, std::uint32_t now) {
  // A press on a different item selects it, reports it and starts the double-click timer. A press
  // on the selected item reports again in single_click mode; otherwise, a press within
  // LIST_DOUBLE_CLICK_MS of the last one counts as a double click, so 1000 ms then 1200 ms
  // qualifies. The timer restarts in both cases.
  const int index = item_at(list, py);
  if (index < 0)
    return;
  if (index != list.selected) {
    list.last_click = now;
    list_select(list, index);
    list.on_select(index);
    return;
  }
  if (list.single_click != 0)
    list.on_select(index);
  else if (now - list.last_click < LIST_DOUBLE_CLICK_MS)
    list.on_double_click(index);
  list.last_click = now;
}

// After a selection change by key: into view, drawn, reported.
int changed(ListDevice& list) {
  // Key changes use a full list_draw, not list_draw_step.
  list_scroll_into_view(list);
  list_draw(list);
  list.on_select(list.selected);
  return 1;
}

int step(ListDevice& list, int direction) {
  // With no selection, either arrow selects item 0 and scrolls to the top. At either end the step
  // is refused and 0 is returned.
  if (list.item_count <= 0)
    return 0;
  if (list.selected < 0) {
    list.selected = 0;
    if (list.top != 0) {
      list.top = 0;
      list.on_scroll();
    }
  } else {
    const int next = list.selected + direction;
    if (next < 0 || next >= list.item_count)
      return 0;
    list.selected = next;
  }
  return changed(list);
}

// Same first `length` characters, ignoring case; a text ending early
// matches only a text ending at the same place.
bool same_prefix(const char* a, const char* b, int length) {
  // Example: "Abc" and "abd" match for length 2, while "ab" and "abc" do not match for length 3.
  for (int i = 0; i < length; ++i) {
    if (a[i] == '\0' || b[i] == '\0')
      return a[i] == b[i];
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

// The character at `index`, or -1 when the text is shorter.
int char_at(const char* text, int index) {
  // The bounded strnlen stops at the terminator. For "ab" and index 2 it returns 2, which is not
  // greater than 2, so the result is -1.
  return strnlen(text, static_cast<std::size_t>(index) + 1) > static_cast<std::size_t>(index)
             ? lower(text[index])
             : -1;
}

// Only byte-sized keys are handled. The first key selects the first item that starts with that
// letter. Each later key extends the prefix by one character and searches forward from the
// selection.
int type_ahead(ListDevice& list, int key, std::uint32_t now) {
  if (key < 0 || key > 255)
    return 0;
  const int k = lower(key);
  list.type_ahead_time = now;
  if (list.type_ahead_active == 0) {
    list.type_ahead_active = 1;
    list.type_ahead_length = 0;
    list.type_ahead_match = 0;
    for (int i = 0; i < list.item_count; ++i) {
      if (char_at(list_item(list, i), 0) == k) {
        list.type_ahead_match = 1;
        list.selected = i;
        return changed(list);
      }
    }
    return 0;
  }
  if (list.type_ahead_match == 0 || list.selected < 0) {
    list.type_ahead_match = 0;
    return 0;
  }
  // length is the position being matched: the first extra key compares character 1.
  const int length = ++list.type_ahead_length;
  const char* current = list_item(list, list.selected);
  for (int i = list.selected; i < list.item_count; ++i) {
    const char* item = list_item(list, i);
    if (char_at(item, length) != k)
      continue;
    if (i == list.selected) {
      list.on_select(i);
      return 0;
    }
    // The search stops at the first item whose earlier characters differ from the selected item's,
    // so it stays within the run that shares the typed prefix.
    if (!same_prefix(item, current, length))
      break;
    list.selected = i;
    return changed(list);
  }
  list.type_ahead_match = 0;
  return 0;
}

} // namespace

int list_mouse(ListDevice& list) {
  const std::uint32_t now = clock_ms();
  // Polls more often than LIST_POLL_MS are ignored and return 0. Every poll that runs returns 1.
  if (now - list.last_poll < LIST_POLL_MS)
    return 0;
  list.last_poll = now;
  const int bits = pointer_buttons();
  if ((bits & (MOUSE_LEFT_DOWN | MOUSE_LEFT_HELD)) == 0) {
    list.held = 0;
    return 1;
  }
  // Only the press edge clicks. While held is set, list_key ignores keys.
  if (list.held == 0) {
    list.press_time = now;
    int px = 0;
    int py = 0;
    pointer_position(&px, &py);
    Rect window{};
    // The pointer position is made relative to the window by subtracting the window's rectangle.
    // If the rectangle is not available, the press is ignored.
    if (named_win_get_rect(window) != 0) {
      px -= window.left;
      py -= window.top;
      if (px >= list.x && px < list.x + list.width && py >= list.y && py < list.y + list.height)
        click(list, py, now);
    }
  }
  list.held = 1;
  return 1;
}

int list_key(ListDevice& list, int key, unsigned key_flags) {
  const std::uint32_t now = clock_ms();
  // When the type-ahead time runs out, the search ends, on_type_ahead_end is reported, and this
  // pass returns without handling key.
  if (list.type_ahead_active != 0 && now - list.type_ahead_time > LIST_TYPE_AHEAD_MS) {
    list.type_ahead_active = 0;
    list.type_ahead_match = 0;
    if (list.selected >= 0)
      list.on_type_ahead_end(list.selected);
    return 0;
  }
  // A pass with no key ends the repeat, so the next arrow press moves at once.
  if (key < 0) {
    list.key_repeating = 0;
    return 0;
  }
  if (list.held != 0)
    return 0;
  if (key == KEY_UP || key == KEY_DOWN) {
    if ((key_flags & LIST_KEY_ARROWS) == 0)
      return 0;
    // A letter typed next starts no new search until the timeout.
    list.type_ahead_active = 1;
    list.type_ahead_match = 0;
    list.type_ahead_time = now;
    // The first press moves at once. A held arrow then waits LIST_REPEAT_MS from that press, after
    // which every pass moves again, because the start time is not advanced.
    if (list.key_repeating == 0) {
      list.key_repeating = 1;
      list.key_repeat_start = now;
    } else if (now - list.key_repeat_start < LIST_REPEAT_MS) {
      return 0;
    }
    return step(list, key == KEY_UP ? -1 : 1);
  }
  switch (key) {
  case KEY_RETURN:
    // Clearing the match makes the following letters extend nothing until the timeout.
    list.type_ahead_match = 0;
    return 0;
  case KEY_HOME:
  case KEY_PAGE_UP:
  case KEY_END:
  case KEY_PAGE_DOWN:
    return 0;
  default:
    break;
  }
  // LIST_INPUT_KEY_FLAGS includes both LIST_KEY_ARROWS and LIST_TYPE_AHEAD.
  if ((key_flags & LIST_TYPE_AHEAD) == 0)
    return 0;
  return type_ahead(list, key, now);
}

int list_input(ListDevice& list, int key, int keys_enabled) {
  // When keys are enabled, the mouse result is dropped and the key result is returned instead.
  const int result = list_mouse(list);
  if (keys_enabled != 0)
    return list_key(list, key, LIST_INPUT_KEY_FLAGS);
  return result;
}
