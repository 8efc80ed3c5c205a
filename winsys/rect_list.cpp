// Clip lists of rectangles over a pool of nodes. The pool is a free list:
// when it runs dry it is refilled with up to ten nodes, each allocated on
// its own so that a failing allocator still leaves the ones it gave.
#include "winsys/rect_list.h"

#include <algorithm>

#include "foundation/memory.h"

namespace {

constexpr int POOL_GROWTH = 10;

RectNode* free_nodes = nullptr;

// Pushes up to POOL_GROWTH fresh nodes on the free list; false when not
// even one could be had.
bool pool_grow() {
  bool grown = false;
  for (int i = 0; i < POOL_GROWTH; ++i) {
    auto* node = static_cast<RectNode*>(lib_malloc(sizeof(RectNode)));
    if (node == nullptr)
      break;
    node->next = free_nodes;
    free_nodes = node;
    grown = true;
  }
  return grown;
}

bool rect_is_empty(const Rect& r) {
  return r.left > r.right || r.top > r.bottom;
}

// Appends a node holding `r` at `*tail` unless `r` is empty; false when a
// node was needed and none could be had.
bool append_piece(RectNode**& tail, const Rect& r) {
  if (rect_is_empty(r))
    return true;
  RectNode* node = rect_node_take(r);
  if (node == nullptr)
    return false;
  *tail = node;
  tail = &node->next;
  return true;
}

} // namespace

RectNode* rect_node_take(const Rect& rect) {
  if (free_nodes == nullptr && !pool_grow())
    return nullptr;
  RectNode* node = free_nodes;
  free_nodes = node->next;
  node->rect = rect;
  node->next = nullptr;
  return node;
}

void rect_node_release(RectNode* node) {
  if (node == nullptr)
    return;
  node->next = free_nodes;
  free_nodes = node;
}

void rect_list_release(RectNode* list) {
  while (list != nullptr) {
    RectNode* next = list->next;
    rect_node_release(list);
    list = next;
  }
}

void rect_list_release_pool() {
  while (free_nodes != nullptr) {
    RectNode* next = free_nodes->next;
    lib_free(free_nodes);
    free_nodes = next;
  }
}

bool rect_overlap(const Rect& a, const Rect& b, Rect* overlap) {
  const Rect c{
      .left = std::max(a.left, b.left),
      .top = std::max(a.top, b.top),
      .right = std::min(a.right, b.right),
      .bottom = std::min(a.bottom, b.bottom),
  };
  if (rect_is_empty(c))
    return false;
  if (overlap != nullptr)
    *overlap = c;
  return true;
}

RectNode* rect_subtract(const Rect& a, const Rect& b) {
  Rect c;
  if (!rect_overlap(a, b, &c))
    return rect_node_take(a);
  RectNode* head = nullptr;
  RectNode** tail = &head;
  // Edges are inclusive, so c.top - 1 etc. cannot overflow: c lies inside a.
  const Rect pieces[] = {
      {.left = a.left, .top = a.top, .right = a.right, .bottom = c.top - 1},
      {.left = a.left, .top = c.top, .right = c.left - 1, .bottom = c.bottom},
      {.left = c.right + 1, .top = c.top, .right = a.right, .bottom = c.bottom},
      {.left = a.left, .top = c.bottom + 1, .right = a.right, .bottom = a.bottom},
  };
  for (const Rect& piece : pieces) {
    if (!append_piece(tail, piece))
      break;
  }
  return head;
}

void rect_list_clip(RectNode** list, const Rect& b) {
  if (list == nullptr)
    return;
  RectNode** link = list;
  while (*link != nullptr) {
    RectNode* node = *link;
    Rect c;
    if (!rect_overlap(node->rect, b, &c)) {
      link = &node->next;
      continue;
    }
    const Rect a = node->rect;
    RectNode* rest = node->next;
    rect_node_release(node);
    // The pieces go where the node was, in front of the rest of the list.
    RectNode** tail = link;
    *tail = nullptr;
    const Rect pieces[] = {
        {.left = a.left, .top = a.top, .right = a.right, .bottom = c.top - 1},
        {.left = a.left, .top = c.bottom + 1, .right = a.right, .bottom = a.bottom},
        {.left = a.left, .top = c.top, .right = c.left - 1, .bottom = c.bottom},
        {.left = c.right + 1, .top = c.top, .right = a.right, .bottom = c.bottom},
    };
    bool complete = true;
    for (const Rect& piece : pieces) {
      if (!append_piece(tail, piece)) {
        complete = false;
        break;
      }
    }
    *tail = rest;
    link = tail;
    if (!complete)
      return;
  }
}
