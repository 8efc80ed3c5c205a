#include "foundation/memory.h"

#include "foundation/debug.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr std::size_t HEAD_SIZE = 8; // size word and head magic
constexpr std::uint32_t MAX_BLOCK = UINT32_MAX;

GuardCounters counters{};

// The heap under the guarded allocator, and the targets of lib_malloc and
// its companions.
MemoryFunctions heap = HEAP_MEMORY;
constexpr MemoryFunctions GUARDED_MEMORY{
    .allocate = guard_malloc, .reallocate = guard_realloc, .release = guard_free};
MemoryFunctions lib = GUARDED_MEMORY;
bool window_system_started = false;

std::uint32_t read_word(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

void write_word(unsigned char* at, std::uint32_t word) {
  std::memcpy(at, &word, sizeof word);
}

unsigned char* block_of(void* user) {
  return static_cast<unsigned char*>(user) - HEAD_SIZE;
}

void* seal(unsigned char* block, std::uint32_t size) {
  write_word(block, size);
  write_word(block + 4, GUARD_HEAD_MAGIC);
  write_word(block + size - 4, GUARD_TAIL_MAGIC);
  return block + HEAD_SIZE;
}

void count_new_block() {
  ++counters.blocks;
  if (counters.blocks > counters.peak_blocks) {
    counters.peak_blocks = counters.blocks;
  }
}

void add_bytes(std::uint32_t size) {
  counters.bytes += size;
  if (counters.bytes > counters.peak_bytes) {
    counters.peak_bytes = counters.bytes;
  }
}

// Bytes the heap really holds for a block, where the standard heap can say.
std::size_t heap_capacity(void* block) {
#if defined(__GLIBC__)
  if (heap.allocate == heap_allocate && heap.reallocate == heap_reallocate) {
    return malloc_usable_size(block);
  }
#endif
  (void)block;
  return SIZE_MAX;
}

// A size word that cannot describe the heap block would send the footer
// check and the free fill outside it; such a block counts as a stomped
// header and its footer is left alone.
bool size_word_fits(unsigned char* block, std::uint32_t size) {
  return size >= GUARD_OVERHEAD && size <= heap_capacity(block);
}

// Reports damage to either bracket; true when the size word can be trusted.
bool guard_check(unsigned char* block) {
  const std::uint32_t size = read_word(block);
  const bool size_ok = size_word_fits(block, size);
  if (!size_ok || read_word(block + 4) != GUARD_HEAD_MAGIC) {
    dbg_write("Memory header stomped.\n");
  }
  if (size_ok && read_word(block + size - 4) != GUARD_TAIL_MAGIC) {
    dbg_write("Memory footer stomped.\n");
  }
  return size_ok;
}

} // namespace

void* guard_malloc(std::size_t size) {
  if (size == 0 || size > MAX_BLOCK - GUARD_OVERHEAD) {
    return nullptr;
  }
  const auto total = static_cast<std::uint32_t>(size + GUARD_OVERHEAD);
  auto* block = static_cast<unsigned char*>(heap.allocate(total));
  if (block == nullptr) {
    return nullptr;
  }
  std::memset(block, GUARD_FILL, total);
  count_new_block();
  add_bytes(total);
  return seal(block, total);
}

void guard_free(void* user) {
  if (user == nullptr) {
    return;
  }
  unsigned char* block = block_of(user);
  const std::uint32_t size = read_word(block);
  const bool size_ok = guard_check(block);
  counters.bytes -= size;
  if (size_ok) {
    std::memset(block, GUARD_FILL, size);
  }
  heap.release(block);
  --counters.blocks;
}

void* guard_realloc(void* user, std::size_t size) {
  // Nothing to release and nothing to allocate: no block comes into being,
  // so none is counted and no brackets are written.
  if (user == nullptr && size == 0) {
    return nullptr;
  }
  if (size > MAX_BLOCK - GUARD_OVERHEAD) {
    return nullptr;
  }
  unsigned char* block = nullptr;
  std::uint32_t old_size = 0;
  if (user != nullptr) {
    block = block_of(user);
    old_size = read_word(block);
    counters.bytes -= old_size;
    guard_check(block);
  }
  if (size == 0) {
    heap.release(block);
    --counters.blocks;
    return nullptr;
  }
  const auto new_size = static_cast<std::uint32_t>(size + GUARD_OVERHEAD);
  auto* resized = static_cast<unsigned char*>(heap.reallocate(block, new_size));
  if (resized == nullptr) {
    if (user != nullptr) {
      counters.bytes += old_size;
      dbg_print("(%s,%u): ", "memory.c", 197u);
      dbg_write("Realloc failure.\n");
    }
    return nullptr;
  }
  if (user == nullptr) {
    count_new_block();
  }
  add_bytes(new_size);
  return seal(resized, new_size);
}

void guard_set_heap(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn free) {
  heap = memory_functions_or({.allocate = allocate, .reallocate = reallocate, .release = free}, HEAP_MEMORY);
}

GuardCounters guard_counters() {
  return counters;
}

void* lib_malloc(std::size_t size) {
  return lib.allocate(size);
}
void* lib_realloc(void* block, std::size_t size) {
  return lib.reallocate(block, size);
}
void lib_free(void* block) {
  lib.release(block);
}

void lib_set_memory(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn free) {
  if (window_system_started) {
    return;
  }
  // A missing target would be a call through null later; it keeps the
  // guarded allocator's function instead.
  lib =
      memory_functions_or({.allocate = allocate, .reallocate = reallocate, .release = free}, GUARDED_MEMORY);
}

void lib_memory_report() {
  if (lib.allocate != guard_malloc) {
    return;
  }
  dbg_print("Current memory allocated: %6d blocks, %9u bytes total\n", counters.blocks, counters.bytes);
  dbg_print("Max memory allocated:     %6d blocks, %9u bytes total\n", counters.peak_blocks,
            counters.peak_bytes);
}

void lib_set_window_system_started(bool started) {
  window_system_started = started;
}
bool lib_window_system_started() {
  return window_system_started;
}
