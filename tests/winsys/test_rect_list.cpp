// Rectangle lists checked against pixel sets: every result is compared with
// the set of pixels the operation must leave, computed by a plain loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "foundation/memory.h"
#include "winsys/rect_list.h"

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

PixelSet pixels_of(const Rect& r) {
  PixelSet s;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      s.insert({x, y});
  return s;
}

PixelSet minus(const PixelSet& a, const PixelSet& b) {
  PixelSet out;
  for (const Pixel& p : a)
    if (!b.contains(p))
      out.insert(p);
  return out;
}

std::vector<Rect> to_vector(const RectNode* list) {
  std::vector<Rect> out;
  for (; list != nullptr; list = list->next)
    out.push_back(list->rect);
  return out;
}

// The union of the pieces, failing the test when two pieces share a pixel or
// a piece is empty.
PixelSet union_disjoint(const std::vector<Rect>& pieces) {
  PixelSet all;
  for (const Rect& r : pieces) {
    EXPECT_LE(r.left, r.right);
    EXPECT_LE(r.top, r.bottom);
    for (const Pixel& p : pixels_of(r))
      EXPECT_TRUE(all.insert(p).second) << "pixel " << p.first << "," << p.second << " twice";
  }
  return all;
}

Rect random_rect(std::mt19937& rng) {
  std::uniform_int_distribution<int> coord(-3, 24);
  int x1 = coord(rng), x2 = coord(rng), y1 = coord(rng), y2 = coord(rng);
  if (x1 > x2)
    std::swap(x1, x2);
  if (y1 > y2)
    std::swap(y1, y2);
  return {x1, y1, x2, y2};
}

// Which side of `b` a piece of `a` lies on: 0 above, 1 left, 2 right,
// 3 below. Pieces never straddle b's rows, so one corner decides.
int side_of(const Rect& piece, const Rect& b) {
  if (piece.bottom < b.top)
    return 0;
  if (piece.top > b.bottom)
    return 3;
  return piece.right < b.left ? 1 : 2;
}

bool same_rect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class RectListTest : public ::testing::Test {
protected:
  void TearDown() override {
    guard_set_heap(nullptr, nullptr, nullptr);
    rect_list_release_pool();
  }
};

TEST_F(RectListTest, OverlapIsTheSharedPixels) {
  std::mt19937 rng(1);
  for (int i = 0; i < 2000; ++i) {
    const Rect a = random_rect(rng), b = random_rect(rng);
    PixelSet shared;
    const PixelSet pa = pixels_of(a), pb = pixels_of(b);
    for (const Pixel& p : pa)
      if (pb.contains(p))
        shared.insert(p);
    Rect c{99, 99, 99, 99};
    const bool overlaps = rect_overlap(a, b, &c);
    ASSERT_EQ(overlaps, !shared.empty());
    if (overlaps)
      EXPECT_EQ(pixels_of(c), shared);
    else
      EXPECT_TRUE(same_rect(c, {99, 99, 99, 99})) << "no overlap leaves the output alone";
  }
}

TEST_F(RectListTest, SubtractLeavesExactlyAMinusBInSideOrder) {
  std::mt19937 rng(2);
  int cut = 0;
  for (int i = 0; i < 3000; ++i) {
    const Rect a = random_rect(rng), b = random_rect(rng);
    RectNode* list = rect_subtract(a, b);
    const std::vector<Rect> pieces = to_vector(list);
    rect_list_release(list);
    EXPECT_EQ(union_disjoint(pieces), minus(pixels_of(a), pixels_of(b)));
    Rect c;
    if (!rect_overlap(a, b, &c)) {
      ASSERT_EQ(pieces.size(), 1u);
      EXPECT_TRUE(same_rect(pieces[0], a));
      continue;
    }
    ++cut;
    // Above, left, right, below: the sides strictly increase along the list,
    // and the top and bottom pieces span a's full width.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const int side = side_of(pieces[k], c);
      if (k > 0) {
        EXPECT_LT(side_of(pieces[k - 1], c), side);
      }
      if (side == 0 || side == 3) {
        EXPECT_EQ(pieces[k].left, a.left);
        EXPECT_EQ(pieces[k].right, a.right);
      } else {
        EXPECT_EQ(pieces[k].top, c.top);
        EXPECT_EQ(pieces[k].bottom, c.bottom);
      }
    }
  }
  EXPECT_GT(cut, 1000); // the random cases really exercise the cutting
}

TEST_F(RectListTest, ClipReplacesEachOverlappingNodeInPlace) {
  std::mt19937 rng(3);
  for (int i = 0; i < 1500; ++i) {
    // A list of random (possibly overlapping) rects, clipped by b.
    std::uniform_int_distribution<int> count(0, 5);
    std::vector<Rect> before(count(rng));
    RectNode* list = nullptr;
    RectNode** tail = &list;
    for (Rect& r : before) {
      r = random_rect(rng);
      *tail = rect_node_take(r);
      ASSERT_NE(*tail, nullptr);
      tail = &(*tail)->next;
    }
    const Rect b = random_rect(rng);
    rect_list_clip(&list, b);
    const std::vector<Rect> after = to_vector(list);
    rect_list_release(list);

    // Expected: each node in turn, either unchanged or its pieces in the
    // order above, below, left, right.
    std::size_t k = 0;
    for (const Rect& r : before) {
      Rect c;
      if (!rect_overlap(r, b, &c)) {
        ASSERT_LT(k, after.size());
        EXPECT_TRUE(same_rect(after[k], r));
        ++k;
        continue;
      }
      // Its pieces come next, as many as it takes to cover r minus b.
      const PixelSet want = minus(pixels_of(r), pixels_of(b));
      std::vector<Rect> own;
      std::size_t covered = 0;
      while (covered < want.size() && k < after.size()) {
        own.push_back(after[k++]);
        covered += pixels_of(own.back()).size();
      }
      EXPECT_EQ(union_disjoint(own), want);
      const int rank[] = {0, 2, 3, 1}; // side_of → position in above, below, left, right
      for (std::size_t j = 1; j < own.size(); ++j)
        EXPECT_LT(rank[side_of(own[j - 1], c)], rank[side_of(own[j], c)]);
    }
    EXPECT_EQ(k, after.size());
    // Nothing of b survives anywhere.
    for (const Rect& p : after) {
      Rect ignored;
      EXPECT_FALSE(rect_overlap(p, b, &ignored));
    }
  }
}

TEST_F(RectListTest, ClipOfNullListOrEmptyListIsHarmless) {
  rect_list_clip(nullptr, {0, 0, 5, 5});
  RectNode* list = nullptr;
  rect_list_clip(&list, {0, 0, 5, 5});
  EXPECT_EQ(list, nullptr);
}

TEST_F(RectListTest, ClipByCoveringRectEmptiesTheList) {
  RectNode* list = rect_node_take({2, 2, 4, 4});
  list->next = rect_node_take({6, 6, 8, 8});
  rect_list_clip(&list, {0, 0, 10, 10});
  EXPECT_EQ(list, nullptr);
}

// A heap that gives a fixed number of blocks, then fails.
int heap_budget = 0;
int heap_calls = 0;
void* budget_allocate(std::size_t size) {
  ++heap_calls;
  if (heap_budget <= 0)
    return nullptr;
  --heap_budget;
  return std::malloc(size);
}

TEST_F(RectListTest, PoolGrowsTenAtATimeAndReusesReleasedNodes) {
  rect_list_release_pool();
  heap_budget = 1000;
  heap_calls = 0;
  guard_set_heap(budget_allocate, nullptr, nullptr);
  std::vector<RectNode*> taken;
  taken.push_back(rect_node_take({0, 0, 0, 0}));
  EXPECT_EQ(heap_calls, 10);
  for (int i = 1; i < 10; ++i)
    taken.push_back(rect_node_take({i, 0, i, 0}));
  EXPECT_EQ(heap_calls, 10) << "the ten nodes of one growth serve ten takes";
  taken.push_back(rect_node_take({10, 0, 10, 0}));
  EXPECT_EQ(heap_calls, 20);
  const std::set<RectNode*> distinct(taken.begin(), taken.end());
  EXPECT_EQ(distinct.size(), taken.size());
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(taken[i]->rect.left, i);
  for (RectNode* n : taken)
    rect_node_release(n);
  // A steady state allocates nothing more.
  for (int round = 0; round < 50; ++round) {
    RectNode* list = rect_subtract({0, 0, 20, 20}, {5, 5, 10, 10});
    rect_list_release(list);
  }
  EXPECT_EQ(heap_calls, 20);
  const GuardCounters before = guard_counters();
  rect_list_release_pool();
  EXPECT_EQ(guard_counters().blocks, before.blocks - 20) << "the pool goes back to the allocator";
}

TEST_F(RectListTest, PoolGrowsByFewerWhenTheHeapRunsOut) {
  rect_list_release_pool();
  heap_budget = 3;
  guard_set_heap(budget_allocate, nullptr, nullptr);
  std::vector<RectNode*> taken;
  for (RectNode* n; (n = rect_node_take({1, 2, 3, 4})) != nullptr;)
    taken.push_back(n);
  EXPECT_EQ(taken.size(), 3u);
  for (RectNode* n : taken)
    rect_node_release(n);
}

TEST_F(RectListTest, SubtractEndsWithWhatItBuiltWhenNodesRunOut) {
  rect_list_release_pool();
  // a minus b has all four pieces; with two nodes only the first two come.
  const Rect a{0, 0, 9, 9}, b{3, 3, 6, 6};
  heap_budget = 2;
  guard_set_heap(budget_allocate, nullptr, nullptr);
  RectNode* list = rect_subtract(a, b);
  const std::vector<Rect> got = to_vector(list);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(same_rect(got[0], {0, 0, 9, 2}));
  EXPECT_TRUE(same_rect(got[1], {0, 3, 2, 6}));
  rect_list_release(list);

  heap_budget = 0;
  rect_list_release_pool();
  EXPECT_EQ(rect_subtract(a, {20, 20, 30, 30}), nullptr) << "no node at all: empty list";
}

TEST_F(RectListTest, ClipEndsWithWhatItBuiltWhenNodesRunOut) {
  rect_list_release_pool();
  heap_budget = 2;
  guard_set_heap(budget_allocate, nullptr, nullptr);
  RectNode* list = rect_node_take({0, 0, 9, 9});
  list->next = rect_node_take({20, 0, 29, 9});
  ASSERT_NE(list->next, nullptr);
  // The first node is cut into four pieces but only its own node can be
  // reused; the second node, untouched, stays behind the one piece.
  rect_list_clip(&list, {3, 3, 6, 6});
  const std::vector<Rect> got = to_vector(list);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(same_rect(got[0], {0, 0, 9, 2}));
  EXPECT_TRUE(same_rect(got[1], {20, 0, 29, 9}));
  rect_list_release(list);
}

} // namespace
