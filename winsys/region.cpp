// Region records and the point-in-polygon test. Memory comes from the
// window library's allocator like every other window-system record.
#include "winsys/region.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/debug.h"
#include "foundation/memory.h"

namespace {

// Bounds that let every point through until the real box is computed.
constexpr int OPEN_MIN = -2147483647;
constexpr int OPEN_MAX = 2147483647;

// Quadrant of vertex `v` around (x, y); a vertex on the point's row or
// column counts toward the upper left, so the quadrants cover the plane.
int quadrant(const RegionPoint& v, int x, int y) {
  if (v.y > y)
    return v.x > x ? 0 : 1;
  return v.x > x ? 3 : 2;
}

} // namespace

Region* region_create(int point_hint) {
  auto* region = static_cast<Region*>(lib_malloc(sizeof(Region)));
  if (region == nullptr)
    return nullptr;
  std::memset(region, 0, sizeof(Region));
  region->min_x = OPEN_MIN;
  region->min_y = OPEN_MIN;
  region->max_x = OPEN_MAX;
  region->max_y = OPEN_MAX;
  if (point_hint > 0) {
    // Room for the points and the closing copy of point 0.
    const std::size_t pairs = static_cast<std::size_t>(point_hint) + 1;
    if (pairs > static_cast<std::size_t>(INT_MAX) ||
        (region->points = static_cast<RegionPoint*>(lib_malloc(pairs * sizeof(RegionPoint)))) == nullptr) {
      lib_free(region);
      return nullptr;
    }
    region->point_capacity = static_cast<int>(pairs);
  }
  return region;
}

void regionAddPoint(Region* region, int x, int y) {
  if (region == nullptr) {
    dbg_print("regionAddPoint(): null region ptr\n");
    return;
  }
  if (region->points == nullptr) {
    region->points = static_cast<RegionPoint*>(lib_malloc(2 * sizeof(RegionPoint)));
    if (region->points == nullptr)
      return;
    region->point_capacity = 2;
    region->point_count = 0;
  } else if (region->point_capacity - 1 == region->point_count) {
    // One more pair; the closing copy always needs a slot behind the points.
    if (region->point_capacity == INT_MAX)
      return;
    const std::size_t pairs = static_cast<std::size_t>(region->point_capacity) + 1;
    auto* grown = static_cast<RegionPoint*>(lib_realloc(region->points, pairs * sizeof(RegionPoint)));
    if (grown == nullptr)
      return;
    region->points = grown;
    region->point_capacity = static_cast<int>(pairs);
  }
  region->points[region->point_count] = {x, y};
  ++region->point_count;
  region->points[region->point_count] = region->points[0];
}

void regionDelete(Region* region) {
  if (region == nullptr) {
    dbg_print("regionDelete(): null region ptr\n");
    return;
  }
  lib_free(region->points);
  lib_free(region);
}

void regionAddName(Region* region, const char* name) {
  if (region == nullptr) {
    dbg_print("regionAddName(): null region ptr\n");
    return;
  }
  std::memset(region->name, 0, sizeof region->name);
  if (name != nullptr)
    std::strncpy(region->name, name, sizeof region->name - 1);
}

const char* regionGetName(const Region* region) {
  if (region == nullptr) {
    dbg_print("regionGetName(): null region ptr\n");
    return "<null>";
  }
  return region->name;
}

int regionGetUserData(const Region* region) {
  if (region == nullptr) {
    dbg_print("regionGetUserData(): null region ptr\n");
    return 0;
  }
  return region->user_data;
}

void regionSetUserData(Region* region, int value) {
  if (region == nullptr) {
    dbg_print("regionSetUserData(): null region ptr\n");
    return;
  }
  region->user_data = value;
}

int region_set_flags(Region* region, int bits) {
  if (region == nullptr)
    return 0;
  region->flags |= bits;
  return region->flags;
}

int region_get_flags(const Region* region) {
  return region == nullptr ? 0 : region->flags;
}

void region_compute_bounds(Region* region) {
  if (region == nullptr)
    return;
  region->min_x = OPEN_MAX;
  region->min_y = OPEN_MAX;
  region->max_x = OPEN_MIN;
  region->max_y = OPEN_MIN;
  std::int64_t sum_x = 0;
  std::int64_t sum_y = 0;
  for (int i = 0; i < region->point_count; ++i) {
    const RegionPoint& p = region->points[i];
    region->min_x = p.x < region->min_x ? p.x : region->min_x;
    region->min_y = p.y < region->min_y ? p.y : region->min_y;
    region->max_x = p.x > region->max_x ? p.x : region->max_x;
    region->max_y = p.y > region->max_y ? p.y : region->max_y;
    sum_x += p.x;
    sum_y += p.y;
  }
  if (region->point_count > 0) {
    region->center_x = static_cast<int>(sum_x / region->point_count);
    region->center_y = static_cast<int>(sum_y / region->point_count);
  }
}

int region_contains(const Region* region, int x, int y) {
  if (region == nullptr || x < region->min_x || x > region->max_x || y < region->min_y || y > region->max_y)
    return 0;
  if (region->point_count == 0 || region->points == nullptr)
    return 0;
  // Sum the quarter turns the polygon makes around the point; the last
  // edge ends at the closing copy of point 0.
  const RegionPoint* p = region->points;
  int q = quadrant(p[0], x, y);
  int sum = 0;
  for (int i = 1; i <= region->point_count; ++i) {
    const int d = quadrant(p[i], x, y);
    int delta = d - q;
    if (delta == -3) {
      delta = 1;
    } else if (delta == 3) {
      delta = -1;
    } else if (delta == 2 || delta == -2) {
      // The edge jumps to the opposite quadrant: which way round it went
      // depends on whether it crosses the point's row right of the point,
      // x < Pi.x - (Pi-1.x - Pi.x) / (Pi-1.y - Pi.y) * (Pi.y - y). The two
      // ends lie on different sides of that row, so dy is never 0. The
      // comparison is made exactly, multiplied out in 128 bits: a rounded
      // quotient would decide points lying exactly on a slanted edge by
      // rounding noise.
      const __int128 dx = static_cast<__int128>(p[i - 1].x) - p[i].x;
      const __int128 dy = static_cast<__int128>(p[i - 1].y) - p[i].y;
      const __int128 left = (static_cast<__int128>(x) - p[i].x) * dy;
      const __int128 right = -dx * (static_cast<__int128>(p[i].y) - y);
      if (dy > 0 ? left < right : left > right)
        delta = -delta;
    }
    sum += delta;
    q = d;
  }
  return sum == 4 || sum == -4 ? 1 : 0;
}
