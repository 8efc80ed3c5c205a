// Regions by name: the region arrays of the named windows, building a
// region point by point, and the pass that turns the mouse's state into
// region events.
#include "winsys/named_region.h"

#include <cstdint>
#include <cstring>

#include "foundation/debug.h"
#include "foundation/memory.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "winsys/named_state.h"
#include "winsys/named_window.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

constexpr int LEFT_BITS = MOUSE_LEFT_DOWN | MOUSE_LEFT_HELD;
constexpr int RIGHT_BITS = MOUSE_RIGHT_DOWN | MOUSE_RIGHT_HELD;
// Any left or right button bit, down or held; a region whose saved bits and the current bits both
// lack all of these has no button activity.
constexpr int BUTTON_BITS = LEFT_BITS | RIGHT_BITS;

// Indices of the script procedures in Region::procs and right_procs.
constexpr int PROC_PRESS = 0;
constexpr int PROC_RELEASE = 1;
constexpr int PROC_ENTER = 2;
constexpr int PROC_EXIT = 3;

// While false, named_win_process_regions returns 0 at once; named_region_enable and
// named_region_disable set it, and named_region_reset puts it back to true.
bool processing = true;
// Added to the clock on each left press to set the region's hold_deadline, so a change affects
// only presses made after it.
unsigned hold_delay = NAMED_REGION_HOLD_DELAY;
// It becomes -1 on the pass that sends exits for a window the mouse has left, and takes the new
// index on the pass after.
int last_index = -1; // the named window that had the mouse on the last pass
// Grows whenever a window's regions are all freed with it: a callback that
// deletes the window itself ends the pass as a deleted region does.
unsigned windows_freed = 0;

// Script procedures have no interpreter behind them in this system; a
// region given one only leaves this line in the debug output.
void executeProc(void*, void*) {
  dbg_print("executeProc called : This shouldn't be called!\n");
}

// A procedure runs only when both it and the region's script owner are set.
void run_proc(const Region& region, void* proc) {
  if (proc != nullptr && region.script_owner != nullptr)
    executeProc(region.script_owner, proc);
}

// Slots can be null after deletions and are skipped; the first matching slot wins, and a null name
// finds nothing.
Region* first_named(const NamedWindow& entry, const char* name) {
  for (int i = 0; i < entry.region_count; ++i) {
    Region* region = entry.regions[i];
    if (region != nullptr && named_name_matches(region->name, REGION_NAME_SIZE, name))
      return region;
  }
  return nullptr;
}

// Looks only in the current named window, so the same name in another window is never found.
Region* named(const char* name) {
  const NamedWindow* entry = named_win_current();
  return entry != nullptr ? first_named(*entry, name) : nullptr;
}

// The region being built, or null (no window, no slot, or an empty one).
Region** building_slot(NamedWindow& entry) {
  // After delete_all, region_count is 0, so every building call fails here until
  // named_region_begin opens a slot again.
  if (entry.current_region < 0 || entry.current_region >= entry.region_count)
    return nullptr;
  return &entry.regions[entry.current_region];
}

// Compares through the signed difference, so the clock wrapping past 2^32 does no harm: with
// deadline 0xFFFFFF00 and now 0x10, now - deadline is 0x110, which is not negative, so the
// deadline counts as passed.
bool after(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

// Event delivery during a pass; false once a callback deleted a region of
// the window, which ends the pass for it.
struct Pass {
  // The window the pass walks; its region pointers stay valid only while unchanged() holds.
  const NamedWindow& entry;
  // Snapshot of change_count, which every region deletion in the window increases.
  int start_changes;
  unsigned start_freed = windows_freed;
  // Set by each left or right delivery even when no callback is installed, so the pass reports
  // activity whenever an event arose.
  bool sent = false;

  // Any region deletion in this window, or any window having its regions freed, ends the pass,
  // because the loops hold pointers into the region array.
  bool unchanged() const { return entry.change_count == start_changes && windows_freed == start_freed; }

  bool left(Region& region, int event) {
    sent = true;
    if (region.callback != nullptr)
      region.callback(&region, region.callback_arg, event);
    return unchanged();
  }
  bool right(Region& region, int event) {
    sent = true;
    if (region.right_callback != nullptr)
      region.right_callback(&region, region.right_callback_arg, event);
    return unchanged();
  }
  // Running a procedure does not set sent; only callback events do.
  bool proc(Region& region, void* procedure) {
    run_proc(region, procedure);
    return unchanged();
  }
  // Enter and exit go to both callbacks, then to the procedure.
  bool both(Region& region, int event, void* procedure) {
    // Short-circuits, so once the left callback changes the regions, neither the right callback
    // nor the procedure runs.
    return left(region, event) && right(region, event) && proc(region, procedure);
  }
};

// The button changes of a region the mouse is in; false when the pass ends.
bool button_events(Pass& pass, Region& region, int bits) {
  // At most one event per region per pass is produced, tested in this order; last_buttons is saved
  // before any callback so that the next pass compares against this pass.
  const int old = region.last_buttons;
  region.last_buttons = bits;
  const std::uint32_t now = clock_ms();
  const auto fresh = [&](int bit) { return (bits & bit) != 0 && (old & bit) == 0; };
  const auto gone = [&](int bit) { return (bits & bit) == 0 && (old & bit) != 0; };
  if (fresh(MOUSE_LEFT_DOWN)) {
    if (!pass.left(region, REGION_PRESS))
      return false;
    // The deadline is set only once the press callback has not ended the pass.
    region.hold_deadline = now + hold_delay;
    return pass.proc(region, region.procs[PROC_PRESS]);
  }
  // HOLD is sent once per hold: after it the held bit stays in last_buttons and is no longer
  // fresh; hold runs no procedure.
  if (fresh(MOUSE_LEFT_HELD)) {
    if (after(now, region.hold_deadline))
      return pass.left(region, REGION_HOLD);
    // Not yet: the held bit counts as new again next pass.
    region.last_buttons &= ~MOUSE_LEFT_HELD;
    return true;
  }
  // Because process_window adds the down bit whenever the held bit is set, a release is reported
  // only once both bits are clear.
  if (gone(MOUSE_LEFT_DOWN))
    return pass.left(region, REGION_RELEASE) && pass.proc(region, region.procs[PROC_RELEASE]);
  if (fresh(MOUSE_RIGHT_DOWN))
    return pass.right(region, REGION_PRESS) && pass.proc(region, region.right_procs[PROC_PRESS]);
  if (fresh(MOUSE_RIGHT_HELD)) {
    if (after(now, region.hold_deadline))
      return pass.right(region, REGION_HOLD);
    region.last_buttons &= ~MOUSE_RIGHT_HELD;
    return true;
  }
  if (gone(MOUSE_RIGHT_DOWN))
    return pass.right(region, REGION_RELEASE) && pass.proc(region, region.right_procs[PROC_RELEASE]);
  return true;
}

bool process_window(NamedWindow& entry, int x, int y, int bits, Pass& pass) {
  Rect rect{};
  if (win_get_rect(entry.window, &rect) != 0)
    return false;
  const long long px = static_cast<long long>(x) - rect.left;
  const long long py = static_cast<long long>(y) - rect.top;
  // A held button counts as still down, so that the held bit alone never looks like a release of
  // the down bit.
  if ((bits & MOUSE_LEFT_HELD) != 0)
    bits |= MOUSE_LEFT_DOWN;
  if ((bits & MOUSE_RIGHT_HELD) != 0)
    bits |= MOUSE_RIGHT_DOWN;
  for (int i = 0; i < entry.region_count; ++i) {
    Region* region = entry.regions[i];
    if (region == nullptr)
      continue;
    const bool inside = px >= -2147483647 && px <= 2147483647 && py >= -2147483647 && py <= 2147483647 &&
                        region_contains(region, static_cast<int>(px), static_cast<int>(py)) != 0;
    if (inside) {
      if (region->inside == 0) {
        // A region entered with a button already down (one not down in its saved bits) is ignored,
        // so dragging into it gives no press. For example, last_buttons 0 and bits MOUSE_LEFT_DOWN
        // on entry set ignore to 1.
        region->ignore = (region->last_buttons & BUTTON_BITS) == 0 && (bits & BUTTON_BITS) != 0 ? 1 : 0;
        // Enter events are only marked here and sent by the second loop, so every exit in the
        // window goes out before any enter in the same pass.
        region->entered = 1;
        region->inside = 1;
      } else if ((bits & BUTTON_BITS) == 0) {
        // Once every button is up while inside, the region takes part in button events again.
        region->ignore = 0;
      }
      if (region->ignore == 0 && !button_events(pass, *region, bits))
        return false;
      continue;
    }
    if (region->inside != 0) {
      region->inside = 0;
      if (!pass.both(*region, REGION_EXIT, region->procs[PROC_EXIT]))
        return false;
    }
    // Drops from the saved state the buttons that are now up and keeps the rest. Saved
    // LEFT_DOWN|RIGHT_DOWN with bits RIGHT_DOWN leaves RIGHT_DOWN, so a button released outside is
    // never reported as a release later.
    region->last_buttons &= bits | ~BUTTON_BITS;
    region->inside = 0;
  }
  // Delivers the enters marked above; a callback that changes the regions ends the loop.
  for (int i = 0; i < entry.region_count; ++i) {
    Region* region = entry.regions[i];
    if (region == nullptr || region->entered == 0)
      continue;
    region->entered = 0;
    pass.sent = true;
    if (!pass.both(*region, REGION_ENTER, region->procs[PROC_ENTER]))
      return false;
  }
  return true;
}

// Frees every region and the array. current_region becomes 0 with region_count 0, so building_slot
// rejects it.
void delete_all(NamedWindow& entry) {
  for (int i = 0; i < entry.region_count; ++i)
    regionDelete(entry.regions[i]);
  lib_free(entry.regions);
  entry.regions = nullptr;
  entry.region_count = 0;
  entry.current_region = 0;
}

} // namespace

// The first null slot is reused; when there is none, the array grows by exactly one. A hint of 4
// for a rectangle creates a region of 5 points: four corners plus the closing copy.
int named_region_begin(int point_hint) {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  int slot = 0;
  while (slot < entry->region_count && entry->regions[slot] != nullptr)
    ++slot;
  if (slot == entry->region_count) {
    auto* grown = static_cast<Region**>(
        lib_realloc(entry->regions, sizeof(Region*) * (static_cast<std::size_t>(entry->region_count) + 1)));
    if (grown == nullptr)
      return 0;
    entry->regions = grown;
    entry->regions[entry->region_count++] = nullptr;
  }
  // The array holds the points and the closing copy; the hint counts the
  // point that named_region_end adds again.
  entry->regions[slot] = point_hint > 0 && point_hint < 2147483647 ? region_create(point_hint + 1) : nullptr;
  // Selects the slot that named_region_add_point, named_region_end and named_region_set_name work
  // on.
  entry->current_region = slot;
  return 1;
}

int named_region_add_point(int x, int y, int scale) {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  Region** slot = building_slot(*entry);
  if (slot == nullptr)
    return 0;
  // Creates the region lazily for a slot opened without a usable hint.
  if (*slot == nullptr)
    *slot = region_create(1);
  if (*slot == nullptr)
    return 0;
  // A nonzero scale treats the point as logical coordinates and turns it into window pixels with
  // the window's own factors.
  if (scale != 0) {
    x = named_scale(x, entry->scale_x);
    y = named_scale(y, entry->scale_y);
  }
  regionAddPoint(*slot, x, y);
  return 1;
}

// Adds the corners (x1,y1), (x2,y1), (x2,y2), (x1,y2) in that order; the closing point comes from
// named_region_end.
int named_region_add_rect(int x1, int y1, int x2, int y2, int scale) {
  named_region_add_point(x1, y1, scale);
  named_region_add_point(x2, y1, scale);
  named_region_add_point(x2, y2, scale);
  named_region_add_point(x1, y2, scale);
  return 0;
}

int named_region_end() {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  Region** slot = building_slot(*entry);
  if (slot == nullptr)
    return 0;
  if (*slot != nullptr) {
    // Closes the outline by repeating the first point; an empty region gets no point, but its
    // bounds are still computed.
    if ((*slot)->point_count > 0)
      regionAddPoint(*slot, (*slot)->points[0].x, (*slot)->points[0].y);
    region_compute_bounds(*slot);
  }
  return entry->current_region;
}

int named_region_set_name(const char* name) {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  Region** slot = building_slot(*entry);
  if (slot == nullptr || *slot == nullptr)
    return 0;
  // Another region that already has this name is deleted first, counting as a change, so that a
  // pass in progress stops and names stay unique in the window.
  for (int i = 0; i < entry->region_count; ++i) {
    Region*& other = entry->regions[i];
    if (other != nullptr && other != *slot && named_name_matches(other->name, REGION_NAME_SIZE, name)) {
      regionDelete(other);
      other = nullptr;
      ++entry->change_count;
      break;
    }
  }
  regionAddName(*slot, name);
  return 1;
}

int named_region_exists(const char* name) {
  return named(name) != nullptr ? 1 : 0;
}

int named_region_get_user_data(const char* name) {
  const Region* region = named(name);
  // A missing region and a stored 0 both give 0.
  return region != nullptr ? region->user_data : 0;
}

int named_region_set_user_data(const char* name, int value) {
  Region* region = named(name);
  if (region == nullptr)
    return 0;
  region->user_data = value;
  return 1;
}

int named_region_set_flags(const char* name, int bits) {
  Region* region = named(name);
  if (region == nullptr)
    return 0;
  region_set_flags(region, bits);
  return 1;
}

int named_region_set_callback(const char* name, RegionCallback callback, int argument) {
  Region* region = named(name);
  if (region == nullptr)
    return 0;
  region->callback = callback;
  region->callback_arg = argument;
  return 1;
}

int named_region_set_right_callback(const char* name, RegionCallback callback, int argument) {
  Region* region = named(name);
  if (region == nullptr)
    return 0;
  region->right_callback = callback;
  region->right_callback_arg = argument;
  return 1;
}

int named_region_set_procs(const char* name, void* owner, void* enter, void* exit, void* press,
                           void* release) {
  Region* region = named(name);
  if (region == nullptr)
    return 0;
  // The owner is shared with the right procedures, so setting either set of procedures replaces
  // the owner for both.
  region->script_owner = owner;
  region->procs[PROC_PRESS] = press;
  region->procs[PROC_RELEASE] = release;
  region->procs[PROC_ENTER] = enter;
  region->procs[PROC_EXIT] = exit;
  return 1;
}

int named_region_set_right_procs(const char* name, void* owner, void* press, void* release) {
  Region* region = named(name);
  if (region == nullptr)
    return 0;
  region->script_owner = owner;
  region->right_procs[PROC_PRESS] = press;
  region->right_procs[PROC_RELEASE] = release;
  return 1;
}

int named_region_delete(const char* name) {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  if (name == nullptr) {
    // The change count rises before the deletion, so that a pass whose callback called this sees
    // the change and stops.
    ++entry->change_count;
    delete_all(*entry);
    return 1;
  }
  for (int i = 0; i < entry->region_count; ++i) {
    Region*& region = entry->regions[i];
    if (region != nullptr && named_name_matches(region->name, REGION_NAME_SIZE, name)) {
      regionDelete(region);
      region = nullptr;
      ++entry->change_count;
      return 1;
    }
  }
  return 0;
}

// Delivers straight to the callback of a region in the current window. For example, event 7
// becomes right event 1 and then runs right_procs[1].
int named_region_send_event(const char* name, int event) {
  NamedWindow* entry = named_win_current();
  Region* region = named(name);
  if (entry == nullptr || region == nullptr || event < 0)
    return 0;
  const int changes = entry->change_count;
  const unsigned freed = windows_freed;
  // The procedure is skipped when the callback deleted a region or freed a window's regions.
  const auto unchanged = [&] { return entry->change_count == changes && windows_freed == freed; };
  if (event <= REGION_HOLD) {
    if (region->callback != nullptr)
      region->callback(region, region->callback_arg, event);
    // Only events up to PROC_EXIT have procedures; hold goes to the callback alone.
    if (unchanged() && event <= PROC_EXIT)
      run_proc(*region, region->procs[event]);
  } else {
    const int right_event = event - 6;
    if (region->right_callback != nullptr)
      region->right_callback(region, region->right_callback_arg, right_event);
    if (unchanged() && right_event <= PROC_RELEASE)
      run_proc(*region, region->right_procs[right_event]);
  }
  return 1;
}

int named_region_enable() {
  processing = true;
  return 1;
}

int named_region_disable() {
  processing = false;
  return 1;
}

int named_region_set_hold_delay(unsigned milliseconds) {
  hold_delay = milliseconds;
  return 1;
}

// Finds which named window lies under the pointer. When the pointer is over no named window, it
// returns 0 and keeps last_index, so the exits for the window it left wait until it is over a
// named window again.
int named_win_process_regions() {
  if (!processing)
    return 0;
  int x = 0, y = 0;
  pointer_position(&x, &y);
  const int bits = pointer_buttons();
  const int window = win_at_point(x, y);
  int index = -1;
  for (int i = 0; i < NAMED_WIN_COUNT && index < 0; ++i)
    if (window >= 0 && named_win_id_of(i) == window)
      index = i;
  if (index < 0)
    return 0;
  bool sent = false;
  // On the pass the mouse changes windows, the regions still marked inside the old window get
  // their exits before the new window is processed.
  if (last_index != index && named_win_id_of(last_index) >= 0) {
    NamedWindow& left_window = *named_win_entry(last_index);
    Pass pass{.entry = left_window, .start_changes = left_window.change_count};
    for (int i = 0; i < left_window.region_count; ++i) {
      Region* region = left_window.regions[i];
      if (region == nullptr || region->inside == 0)
        continue;
      region->inside = 0;
      if (!pass.both(*region, REGION_EXIT, region->procs[PROC_EXIT]))
        break;
    }
    sent = pass.sent;
    last_index = -1;
  } else {
    last_index = index;
  }
  // The callbacks above may have deleted the window under the mouse.
  NamedWindow* entry = named_win_entry(index);
  // Comparing the window id also catches an entry that a callback freed and then reused for
  // another window.
  if (entry == nullptr || entry->window != window)
    return sent ? 1 : 0;
  Pass pass{.entry = *entry, .start_changes = entry->change_count};
  // The result only tells whether the pass ended early; whether any events were sent is read from
  // pass.sent.
  process_window(*entry, x, y, bits, pass);
  return sent || pass.sent ? 1 : 0;
}

void named_win_process() {
  named_win_process_regions();
  win_run_updates();
}

void named_region_reset() {
  processing = true;
  hold_delay = NAMED_REGION_HOLD_DELAY;
  last_index = -1;
}

// The counter rises before the regions are freed, so that a pass whose callback deleted this
// window notices and stops.
void named_region_free_all(NamedWindow& entry) {
  ++windows_freed;
  delete_all(entry);
}
