// Background functions: called once per input pass, newest first, from the
// window system's loops (animations, progress updates). Removal only marks a
// node, because a function may remove itself or others while the list runs;
// the marked node is unlinked and freed by the next run.
#include "platform/input.h"

#include "foundation/memory.h"

namespace {

constexpr unsigned REMOVED = 0x01;

struct BackgroundNode {
  unsigned flags;
  BackgroundFn function;
  BackgroundNode* next;
};

BackgroundNode* head = nullptr;
int paused = 0;
int enabled = 1;
int running = 0; // depth: a function may reach input_get and so run the list again

BackgroundNode* find(BackgroundFn function) {
  for (BackgroundNode* node = head; node != nullptr; node = node->next) {
    if (node->function == function)
      return node;
  }
  return nullptr;
}

} // namespace

void background_add(BackgroundFn function) {
  if (BackgroundNode* node = find(function)) {
    node->flags &= ~REMOVED;
    return;
  }
  auto* node = static_cast<BackgroundNode*>(lib_malloc(sizeof(BackgroundNode)));
  if (node == nullptr)
    return;
  *node = BackgroundNode{.flags = 0, .function = function, .next = head};
  head = node;
}

void background_remove(BackgroundFn function) {
  if (BackgroundNode* node = find(function))
    node->flags |= REMOVED;
}

void background_run() {
  if (paused != 0 || enabled == 0)
    return;
  // Functions called here may add nodes at the head or mark nodes, never
  // free them; only the outermost run frees, so that a run nested through
  // input_get cannot free a node an outer run still stands on.
  ++running;
  BackgroundNode** link = &head;
  while (*link != nullptr) {
    BackgroundNode* node = *link;
    if ((node->flags & REMOVED) != 0) {
      if (running == 1) {
        *link = node->next;
        lib_free(node);
        continue;
      }
    } else {
      node->function();
    }
    link = &node->next;
  }
  --running;
}

void background_enable(int flag) {
  enabled = flag;
}
void background_set_paused(int flag) {
  paused = flag;
}
int background_paused() {
  return paused;
}

void background_free_all() {
  while (head != nullptr) {
    BackgroundNode* next = head->next;
    lib_free(head);
    head = next;
  }
}
