// Regions by name: each named window keeps an array of regions, builds one
// point by point, finds them by name and turns the mouse state of every
// event-loop pass into region events (press, release, enter, exit, hold).
// Every operation acts on the current named window and returns 0 when there
// is none; names are compared without regard to ASCII case.
#pragma once

#include "winsys/region.h"

struct NamedWindow;

// The hold delay at start, in milliseconds.
constexpr unsigned NAMED_REGION_HOLD_DELAY = 250;

int named_region_begin(int point_hint);
int named_region_add_point(int x, int y, int scale);
int named_region_add_rect(int x1, int y1, int x2, int y2, int scale);
int named_region_end();
int named_region_set_name(const char* name);
int named_region_exists(const char* name);
int named_region_get_user_data(const char* name);
int named_region_set_user_data(const char* name, int value);
int named_region_set_flags(const char* name, int bits);
int named_region_set_callback(const char* name, RegionCallback callback, int argument);
int named_region_set_right_callback(const char* name, RegionCallback callback, int argument);
int named_region_set_procs(const char* name, void* owner, void* enter, void* exit, void* press,
                           void* release);
int named_region_set_right_procs(const char* name, void* owner, void* press, void* release);
// Null deletes every region of the current window.
int named_region_delete(const char* name);
// Events 0..5 go to the left callback, 6 and up to the right one (less 6).
int named_region_send_event(const char* name, int event);
int named_region_enable();
int named_region_disable();
int named_region_set_hold_delay(unsigned milliseconds);

// One pass of region processing for the mouse's state: 1 when an event was
// sent. Does nothing while processing is off.
int named_win_process_regions();
// Region processing, then the registered value displays (win_run_updates).
void named_win_process();

// For the named-window layer: the layer's state back to its start values,
// and the regions of a window that is being deleted.
void named_region_reset();
void named_region_free_all(NamedWindow& window);
