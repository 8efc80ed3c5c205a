// Regions: named polygons that react to the mouse like buttons without a
// picture. This module keeps a polygon with its bounding box, centre, name,
// flags and a user value, and answers whether a point lies inside it; the
// named-window layer owns the regions of each window and turns mouse state
// into region events.
#pragma once

#include <cstdint>

struct Region;

// Region events, the third argument of a region callback.
enum RegionEvent : int {
  REGION_PRESS = 0,
  REGION_RELEASE = 1,
  REGION_ENTER = 2,
  REGION_EXIT = 3,
  REGION_HOLD = 5,
};

using RegionCallback = void (*)(Region* region, int argument, int event);

struct RegionPoint {
  int x;
  int y;
};

constexpr int REGION_NAME_SIZE = 32;

struct Region {
  char name[REGION_NAME_SIZE]; // at most 31 characters
  // The polygon; after the last point the array holds a copy of point 0.
  RegionPoint* points;
  // Every point passes the box until region_compute_bounds sets it.
  int min_x;
  int min_y;
  int max_x;
  int max_y;
  int center_x; // average of the points, truncated toward zero
  int center_y;
  int point_count;
  int point_capacity; // pairs the array holds
  void* script_owner;
  void* procs[4];       // left button: press, release, enter, exit
  void* right_procs[2]; // right button: press, release
  std::uint32_t hold_deadline;
  int inside;       // 1 while the mouse is inside
  int last_buttons; // mouse event bits of the last pass
  int entered;      // 1 while the enter event is still to be sent
  int ignore;       // 1 while a button that was down on entry is held
  int flags;        // the caller's; no behaviour attached
  RegionCallback callback;
  RegionCallback right_callback;
  int callback_arg;
  int right_callback_arg;
  int user_data;
};

// A fresh region (fields zero, bounds open); a hint above 0 reserves room
// for hint + 1 points. Null when memory runs out.
Region* region_create(int point_hint);
// Appends (x, y) and keeps the closing copy of point 0 behind it; the
// bounding box is not updated. A point that cannot be stored (memory) is
// dropped and the polygon left as it was.
void regionAddPoint(Region* region, int x, int y);
// Frees the points and the record.
void regionDelete(Region* region);
// At most 31 characters; null empties the name.
void regionAddName(Region* region, const char* name);
// "<null>" for no region.
const char* regionGetName(const Region* region);
int regionGetUserData(const Region* region);
void regionSetUserData(Region* region, int value);
// ORs `bits` into the flags; returns the flags (0 for no region).
int region_set_flags(Region* region, int bits);
int region_get_flags(const Region* region);
// Bounding box and centre from the points; without points the box stays
// empty (min above max) and contains nothing.
void region_compute_bounds(Region* region);
// 1 when (x, y) lies inside the polygon, by the quadrant winding test: a
// point counts as inside when the polygon winds around it once. Points on
// the left and top edges belong to the polygon, those on the right and
// bottom edges do not.
int region_contains(const Region* region, int x, int y);
