// Value displays: each record watches an int, a float, a 16.16 fixed-point
// int or a text and prints it (or hands it to a callback) whenever
// win_run_updates runs.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/debug.h"
#include "winsys/widget_state.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

struct WinUpdate {
  int window;
  int x, y;
  int type;
  int color;
  void* value;
  WinUpdateFn callback;
};

std::array<std::unique_ptr<WinUpdate>, WIN_UPDATE_SLOTS> slots;

constexpr float FIXED_ONE = 1.52587890625e-05f; // 1 / 65536

// What a record shows: 1 with the text in `out`, 0 when it prints nothing
// (a callback, an invalid type); `report` sends the invalid-type messages.
int format_record(const WinUpdate& record, char* out, int size, bool report) {
  float value = 0.0f;
  switch (record.type & 0xFF) {
  case UPDATE_INT:
    value = static_cast<float>(*static_cast<const int*>(record.value));
    break;
  case UPDATE_FLOAT:
    value = *static_cast<const float*>(record.value);
    break;
  case UPDATE_FIXED:
    value = static_cast<float>(*static_cast<const int*>(record.value)) * FIXED_ONE;
    break;
  case UPDATE_TEXT:
    std::snprintf(out, static_cast<std::size_t>(size), "%s", static_cast<const char*>(record.value));
    return 1;
  case UPDATE_NO_VALUE:
    break;
  default:
    if (report)
      dbg_print("Invalid input type given to win_register_update\n");
    return 0;
  }
  switch (record.type & 0xFF00) {
  case UPDATE_SHOW_INT: {
    // Truncated toward zero; values beyond the int range saturate.
    const double v = value;
    const int shown = v >= 2147483647.0    ? 2147483647
                      : v <= -2147483648.0 ? (-2147483647 - 1)
                      : v == v             ? static_cast<int>(v)
                                           : 0;
    std::snprintf(out, static_cast<std::size_t>(size), " %d ", shown);
    return 1;
  }
  case UPDATE_SHOW_FLOAT:
    std::snprintf(out, static_cast<std::size_t>(size), " %f ", static_cast<double>(value));
    return 1;
  case UPDATE_SHOW_PERCENT:
    std::snprintf(out, static_cast<std::size_t>(size), " %6.2f%% ", static_cast<double>(value) * 100.0);
    return 1;
  case UPDATE_CALL:
    if (report && record.callback != nullptr)
      record.callback(record.value);
    return 0;
  default:
    if (report)
      dbg_print("Invalid output type given to win_register_update\n");
    return 0;
  }
}

} // namespace

void win_updates_clear() {
  for (auto& slot : slots)
    slot.reset();
}

void win_updates_remove_window(int window) {
  for (auto& slot : slots)
    if (slot != nullptr && slot->window == window)
      slot.reset();
}

int win_register_update(int window, int x, int y, WinUpdateFn callback, void* value, int type, int color) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] != nullptr)
      continue;
    slots[i] = std::make_unique<WinUpdate>(WinUpdate{window, x, y, type, color, value, callback});
    return static_cast<int>(i);
  }
  return -1;
}

void win_run_updates() {
  for (const auto& slot : slots) {
    if (slot == nullptr)
      continue;
    const WinUpdate& record = *slot;
    const bool has_value = (record.type & 0xFF) != UPDATE_NO_VALUE;
    // A record that needs a value and has none shows nothing.
    if (has_value && record.value == nullptr)
      continue;
    // A text is printed as it stands, however long.
    if ((record.type & 0xFF) == UPDATE_TEXT) {
      win_print_text(record.window, static_cast<const char*>(record.value), 0, record.x, record.y,
                     record.color);
      continue;
    }
    char text[64];
    if (format_record(record, text, sizeof text, true) != 0)
      win_print_text(record.window, text, 0, record.x, record.y, record.color | TEXT_REDRAW);
  }
}

int win_delete_update(int slot) {
  if (slot < 0 || slot >= WIN_UPDATE_SLOTS || slots[static_cast<std::size_t>(slot)] == nullptr)
    return 0;
  slots[static_cast<std::size_t>(slot)].reset();
  return 1;
}

bool win_update_format(int slot, char* out, int size) {
  if (slot < 0 || slot >= WIN_UPDATE_SLOTS || out == nullptr || size < 1 ||
      slots[static_cast<std::size_t>(slot)] == nullptr)
    return false;
  const WinUpdate& record = *slots[static_cast<std::size_t>(slot)];
  if ((record.type & 0xFF) != UPDATE_NO_VALUE && record.value == nullptr)
    return false;
  return format_record(record, out, size, false) != 0;
}
