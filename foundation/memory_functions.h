// The memory functions a module allocates through, as one record: the
// string map, the guarded and the tracked allocators and the archive layer
// let their caller choose them, and all take them in this form.
#pragma once

#include <cstddef>

using MemAllocateFn = void* (*)(std::size_t size);
using MemReallocateFn = void* (*)(void* block, std::size_t size);
using MemReleaseFn = void (*)(void* block);

struct MemoryFunctions {
  MemAllocateFn allocate;
  MemReallocateFn reallocate;
  MemReleaseFn release;
};

// The C library's heap.
void* heap_allocate(std::size_t size);
void* heap_reallocate(void* block, std::size_t size);
void heap_release(void* block);

inline constexpr MemoryFunctions HEAP_MEMORY{
    .allocate = heap_allocate,
    .reallocate = heap_reallocate,
    .release = heap_release,
};

// `chosen` with every null entry taken from `fallback`.
constexpr MemoryFunctions memory_functions_or(const MemoryFunctions& chosen,
                                              const MemoryFunctions& fallback) {
  return {
      .allocate = chosen.allocate != nullptr ? chosen.allocate : fallback.allocate,
      .reallocate = chosen.reallocate != nullptr ? chosen.reallocate : fallback.reallocate,
      .release = chosen.release != nullptr ? chosen.release : fallback.release,
  };
}
