// Memory of the window library. Every allocation goes through lib_malloc,
// lib_realloc and lib_free, whose targets the host may replace until the
// window system has started. The default targets are the guarded allocator:
// each block is bracketed by a size word and two magic words, fresh and
// freed memory is filled with 0xCC, the brackets are checked whenever a block
// is freed or resized (damage goes to the debug channel), and block and byte
// counters keep their peaks.
//
// Guarded block as taken from the heap (request + 12 bytes):
//   0            size of the whole block (32-bit)
//   4            GUARD_HEAD_MAGIC
//   8            the caller's memory (8-byte aligned on every heap)
//   size - 4     GUARD_TAIL_MAGIC (unaligned for odd requests)
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/memory_functions.h"

inline constexpr std::uint32_t GUARD_HEAD_MAGIC = 0xFEEDFACE;
inline constexpr std::uint32_t GUARD_TAIL_MAGIC = 0xBEEFCAFE;
inline constexpr std::size_t GUARD_OVERHEAD = 12;
inline constexpr unsigned char GUARD_FILL = 0xCC;

// guard_malloc(0) is null. Null on failure.
void* guard_malloc(std::size_t size);
// A null block allocates; size 0 releases the block and returns null. On
// failure the old block stays valid and null is returned.
void* guard_realloc(void* block, std::size_t size);
// Null does nothing.
void guard_free(void* block);

// The heap under the guarded allocator (initially std::malloc, std::realloc,
// std::free); a null argument restores the standard function. Lets tests
// make the heap fail.
void guard_set_heap(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn free);

struct GuardCounters {
  std::int32_t blocks; // live blocks
  std::int32_t peak_blocks;
  std::uint32_t bytes; // live bytes, overhead included
  std::uint32_t peak_bytes;
};
GuardCounters guard_counters();

void* lib_malloc(std::size_t size);
void* lib_realloc(void* block, std::size_t size);
void lib_free(void* block);

// Replaces the three targets; ignored once the window system has started.
void lib_set_memory(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn free);

// While the guarded allocator serves lib_malloc: writes the live and the
// peak counters to the debug channel.
void lib_memory_report();

// The window system raises this flag when it starts (and lowers it when it
// stops); from then on the targets are fixed.
void lib_set_window_system_started(bool started);
bool lib_window_system_started();
