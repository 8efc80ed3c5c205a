/*
 * Backs HEAP_MEMORY with thin forwarders to the C library's malloc, realloc and free.
 */
#include "foundation/memory_functions.h"

#include <cstdlib>

void* heap_allocate(std::size_t size) {
  return std::malloc(size);
}

void* heap_reallocate(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void heap_release(void* block) {
  std::free(block);
}
