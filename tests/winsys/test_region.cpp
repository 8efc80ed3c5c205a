// Regions: the record's operations, and the hit test against an exact
// reference. The reference counts signed crossings of a ray to the right,
// in integers, for the point moved by (e, e*e) with e vanishingly small:
// that is the pixel-corner convention the quadrant test follows (a vertex
// on the point's row or column counts as up or left of it), so the two
// must agree everywhere except where rounding of the quadrant test's
// floating-point crossing decides a point lying exactly on a slanted edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/debug.h"
#include "foundation/memory.h"
#include "winsys/region.h"

namespace {

struct P {
  int x;
  int y;
};

// Winding number of (x + e, y + e^2) around the closed polygon.
int reference_winding(const std::vector<P>& poly, int x, int y) {
  int winding = 0;
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const P a = poly[i], b = poly[(i + 1) % n];
    const bool a_below = a.y > y, b_below = b.y > y; // y grows downwards
    if (a_below == b_below)
      continue;
    // Crossing of the row at X0 = a.x + (b.x - a.x)(y - a.y)/(b.y - a.y);
    // right of the moved point exactly when X0 > x (X0 == x lies left of
    // x + e, the row being only e^2 lower).
    using Wide = __int128; // products of two 33-bit differences
    const Wide dy = Wide{b.y} - a.y;
    const Wide num = (Wide{a.x} - x) * dy + (Wide{b.x} - a.x) * (Wide{y} - a.y);
    const bool right = dy > 0 ? num > 0 : num < 0;
    if (right)
      winding += a_below ? 1 : -1;
  }
  return winding;
}

bool reference_inside(const std::vector<P>& poly, int x, int y) {
  const int w = reference_winding(poly, x, y);
  return w == 1 || w == -1;
}

bool on_edge(const std::vector<P>& poly, int x, int y) {
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const P a = poly[i], b = poly[(i + 1) % n];
    const std::int64_t cross = (std::int64_t{b.x} - a.x) * (std::int64_t{y} - a.y) -
                               (std::int64_t{b.y} - a.y) * (std::int64_t{x} - a.x);
    if (cross == 0 && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
        y <= std::max(a.y, b.y))
      return true;
  }
  return false;
}

Region* make_region(const std::vector<P>& poly, bool bounds = true) {
  Region* r = region_create(static_cast<int>(poly.size()));
  for (const P& p : poly)
    regionAddPoint(r, p.x, p.y);
  if (bounds)
    region_compute_bounds(r);
  return r;
}

std::string captured;
int capture(const char* text) {
  captured += text;
  return 0;
}

class RegionTest : public ::testing::Test {
protected:
  void TearDown() override {
    dbg_set_sink(nullptr);
    guard_set_heap(nullptr, nullptr, nullptr);
  }
};

struct HitCase {
  int x, y;
  int inside;
};

TEST_F(RegionTest, SquareOwnsItsTopAndLeftEdges) {
  Region* r = make_region({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const HitCase cases[] = {{5, 5, 1},  {0, 5, 1},   {5, 0, 1},  {0, 0, 1},  {10, 5, 0},
                           {5, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}, {-1, 5, 0}};
  for (const HitCase& c : cases)
    EXPECT_EQ(region_contains(r, c.x, c.y), c.inside) << c.x << "," << c.y;
  regionDelete(r);
}

TEST_F(RegionTest, TriangleLeavesItsSlantedEdgeOut) {
  Region* r = make_region({{0, 0}, {10, 0}, {0, 10}});
  EXPECT_EQ(region_contains(r, 4, 5), 1);
  EXPECT_EQ(region_contains(r, 5, 4), 1);
  EXPECT_EQ(region_contains(r, 5, 5), 0);
  regionDelete(r);
}

TEST_F(RegionTest, EitherWindingDirectionCounts) {
  Region* r = make_region({{0, 10}, {10, 10}, {10, 0}, {0, 0}});
  EXPECT_EQ(region_contains(r, 5, 5), 1);
  EXPECT_EQ(region_contains(r, 0, 0), 1);
  EXPECT_EQ(region_contains(r, 10, 10), 0);
  regionDelete(r);
}

TEST_F(RegionTest, TwiceWoundCentreOfAStarIsOutside) {
  // A pentagram winds twice around its centre and once around its points.
  const std::vector<P> star{{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  ASSERT_EQ(reference_winding(star, 50, 50) * reference_winding(star, 50, 50), 4);
  Region* r = make_region(star);
  EXPECT_EQ(region_contains(r, 50, 50), 0);
  EXPECT_EQ(region_contains(r, 50, 10), 1);
  regionDelete(r);
}

TEST_F(RegionTest, UncomputedBoundsLetEveryPointThroughAndNoPointsContainNothing) {
  Region* open = make_region({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  EXPECT_EQ(open->min_x, -2147483647);
  EXPECT_EQ(open->max_y, 2147483647);
  EXPECT_EQ(region_contains(open, 5, 5), 1) << "the winding test alone decides";
  EXPECT_EQ(region_contains(open, 50, 5), 0);
  regionDelete(open);

  Region* empty = region_create(0);
  EXPECT_EQ(empty->points, nullptr);
  EXPECT_EQ(region_contains(empty, 0, 0), 0);
  region_compute_bounds(empty);
  EXPECT_GT(empty->min_x, empty->max_x);
  EXPECT_EQ(region_contains(empty, 0, 0), 0);
  regionDelete(empty);
  EXPECT_EQ(region_contains(nullptr, 0, 0), 0);
}

TEST_F(RegionTest, BoundsAndCentreTruncateTowardZero) {
  Region* r = make_region({{-3, -7}, {0, 2}, {-4, 1}});
  EXPECT_EQ(r->min_x, -4);
  EXPECT_EQ(r->max_x, 0);
  EXPECT_EQ(r->min_y, -7);
  EXPECT_EQ(r->max_y, 2);
  EXPECT_EQ(r->center_x, -2); // -7 / 3 = -2.33
  EXPECT_EQ(r->center_y, -1); // -4 / 3 = -1.33
  regionDelete(r);
}

TEST_F(RegionTest, PointsKeepAClosingCopyAndGrowOnePairAtATime) {
  Region* hinted = region_create(3);
  EXPECT_EQ(hinted->point_capacity, 4);
  Region* r = region_create(0);
  EXPECT_EQ(r->point_capacity, 0);
  for (int i = 0; i < 6; ++i) {
    regionAddPoint(r, 10 + i, 20 - i);
    ASSERT_EQ(r->point_count, i + 1);
    EXPECT_EQ(r->point_capacity, i + 2);
    EXPECT_EQ(r->points[i].x, 10 + i);
    EXPECT_EQ(r->points[i].y, 20 - i);
    EXPECT_EQ(r->points[i + 1].x, 10) << "closing copy of point 0";
    EXPECT_EQ(r->points[i + 1].y, 20);
  }
  for (int i = 0; i < 3; ++i)
    regionAddPoint(hinted, i, i);
  EXPECT_EQ(hinted->point_capacity, 4) << "the hint's room is used before growing";
  regionAddPoint(hinted, 7, 7);
  EXPECT_EQ(hinted->point_capacity, 5);
  regionDelete(hinted);
  regionDelete(r);
}

void* failing_allocate(std::size_t) {
  return nullptr;
}
void* failing_reallocate(void*, std::size_t) {
  return nullptr;
}

TEST_F(RegionTest, APointThatCannotBeStoredIsDropped) {
  Region* r = region_create(1);
  regionAddPoint(r, 1, 2);
  guard_set_heap(failing_allocate, failing_reallocate, nullptr);
  regionAddPoint(r, 3, 4);
  EXPECT_EQ(r->point_count, 1);
  EXPECT_EQ(r->point_capacity, 2);
  EXPECT_EQ(r->points[1].x, 1);
  EXPECT_EQ(region_create(4), nullptr);
  guard_set_heap(nullptr, nullptr, nullptr);
  regionDelete(r);
}

TEST_F(RegionTest, NamesUserDataAndFlags) {
  Region* r = region_create(0);
  EXPECT_STREQ(regionGetName(r), "");
  regionAddName(r, "0123456789012345678901234567890123456789");
  EXPECT_STREQ(regionGetName(r), "0123456789012345678901234567890");
  regionAddName(r, nullptr);
  EXPECT_STREQ(regionGetName(r), "");
  regionSetUserData(r, -42);
  EXPECT_EQ(regionGetUserData(r), -42);
  EXPECT_EQ(region_set_flags(r, 0x5), 0x5);
  EXPECT_EQ(region_set_flags(r, 0x3), 0x7);
  EXPECT_EQ(region_get_flags(r), 0x7);
  regionDelete(r);
}

TEST_F(RegionTest, NullRegionOperationsSayWhatHappened) {
  dbg_set_sink(capture);
  captured.clear();
  regionAddPoint(nullptr, 1, 1);
  regionDelete(nullptr);
  regionAddName(nullptr, "x");
  EXPECT_STREQ(regionGetName(nullptr), "<null>");
  EXPECT_EQ(regionGetUserData(nullptr), 0);
  regionSetUserData(nullptr, 5);
  EXPECT_EQ(captured, "regionAddPoint(): null region ptr\n"
                      "regionDelete(): null region ptr\n"
                      "regionAddName(): null region ptr\n"
                      "regionGetName(): null region ptr\n"
                      "regionGetUserData(): null region ptr\n"
                      "regionSetUserData(): null region ptr\n");
}

// Random polygons (often self-crossing) over every point of their
// surroundings: the quadrant test agrees with the exact reference except,
// at most, on slanted edges where the floating-point crossing is rounded.
TEST_F(RegionTest, RandomPolygonsAgreeWithTheExactReference) {
  std::mt19937 rng(13);
  long points = 0, on_edges = 0, disagreements = 0;
  for (int round = 0; round < 400; ++round) {
    std::uniform_int_distribution<int> count(3, 9);
    const int range = round % 2 == 0 ? 16 : 200;
    std::uniform_int_distribution<int> coord(-range, range);
    std::vector<P> poly(count(rng));
    for (P& p : poly)
      p = {coord(rng), coord(rng)};
    Region* r = make_region(poly);
    const int step = range > 16 ? 7 : 1;
    for (int y = -range - 2; y <= range + 2; y += step) {
      for (int x = -range - 2; x <= range + 2; x += step) {
        ++points;
        const bool edge = on_edge(poly, x, y);
        on_edges += edge;
        if (region_contains(r, x, y) != (reference_inside(poly, x, y) ? 1 : 0)) {
          ++disagreements;
          EXPECT_TRUE(edge) << "round " << round << " point " << x << "," << y;
        }
      }
    }
    regionDelete(r);
  }
  EXPECT_GT(on_edges, 1000) << "the boundary convention really was exercised";
  std::printf("region hit test: %ld points, %ld on an edge, %ld disagreements\n", points, on_edges,
              disagreements);
  EXPECT_EQ(disagreements, 0);
}

// Points exactly on long, steep edges, where a crossing like 1/49 * 49 is
// not exact in floating point.
TEST_F(RegionTest, PointsOnSteepEdgesFollowTheConvention) {
  long points = 0, disagreements = 0;
  for (int dy = 2; dy <= 120; ++dy) {
    for (int dx = 1; dx <= 12; ++dx) {
      // A slanted quadrilateral with a long edge from (0, 0) to (dx*k, dy*k).
      const int k = 3;
      const std::vector<P> poly{{0, 0}, {dx * k, dy * k}, {dx * k - 50, dy * k}, {-50, 0}};
      Region* r = make_region(poly);
      for (int t = 0; t <= k; ++t) {
        const int x = dx * t, y = dy * t;
        ++points;
        if (region_contains(r, x, y) != (reference_inside(poly, x, y) ? 1 : 0))
          ++disagreements;
      }
      regionDelete(r);
    }
  }
  std::printf("region hit test on steep edges: %ld points, %ld disagreements\n", points, disagreements);
  EXPECT_EQ(disagreements, 0);
}

// Coordinates near a billion: the crossing comparison must not overflow.
TEST_F(RegionTest, HugeCoordinatesStayExact) {
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> big(-1000000000, 1000000000);
  std::uniform_int_distribution<int> small(-97, 97);
  std::uniform_int_distribution<int> steps(1, 9000000);
  long points = 0, disagreements = 0;
  for (int round = 0; round < 300; ++round) {
    // One long edge a -> b = a + k(u, v) whose lattice points are probed,
    // closed by two random vertices.
    const P a{big(rng) / 2, big(rng) / 2};
    const int u = small(rng), v = small(rng) | 1, k = steps(rng);
    const P b{a.x + u * k, a.y + v * k};
    const std::vector<P> poly{a, b, {big(rng), big(rng)}, {big(rng), big(rng)}};
    Region* r = make_region(poly);
    for (int i = 0; i < 50; ++i) {
      const int t = std::uniform_int_distribution<int>(0, k)(rng);
      const P probes[] = {{a.x + u * t, a.y + v * t}, {big(rng), big(rng)}};
      for (const P& q : probes) {
        ++points;
        disagreements += region_contains(r, q.x, q.y) != (reference_inside(poly, q.x, q.y) ? 1 : 0);
      }
    }
    regionDelete(r);
  }
  std::printf("region hit test, huge coordinates: %ld points, %ld disagreements\n", points, disagreements);
  EXPECT_EQ(disagreements, 0);
}

} // namespace
