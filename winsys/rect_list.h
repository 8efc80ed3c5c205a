// Lists of rectangles for clipping. Nodes come from a pool that grows ten
// nodes at a time and is only given back to the allocator by
// rect_list_release_pool, so a steady-state refresh allocates nothing. An
// allocation that fails ends an operation with what it has built so far.
#pragma once

#include "platform/rect.h"

struct RectNode {
  Rect rect;
  RectNode* next;
};

// A node holding `rect`, or null when no node can be had.
RectNode* rect_node_take(const Rect& rect);
// Puts the node (only this one) back in the pool.
void rect_node_release(RectNode* node);
// Puts every node of the list back in the pool.
void rect_list_release(RectNode* list);
// Returns the pool's nodes to the allocator (the window system's stop).
void rect_list_release_pool();

// The pixels `a` and `b` share: true and `*overlap` set, or false.
bool rect_overlap(const Rect& a, const Rect& b, Rect* overlap);
// `a` minus `b` as a new list: `a` whole when they do not overlap, else the
// parts above, left of, right of and below the overlap, empty ones left out.
RectNode* rect_subtract(const Rect& a, const Rect& b);
// Every node of `*list` that overlaps `b` is replaced, in its place, by its
// pieces outside `b` (above, below, left, right; the side pieces span only
// the rows shared with b). New pieces are not examined again.
void rect_list_clip(RectNode** list, const Rect& b);
