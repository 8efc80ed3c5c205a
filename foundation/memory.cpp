#include "foundation/memory.h"

#include "foundation/debug.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t HEAD_SIZE = 8; // size word and head magic
// Ahead of the guarded block, out of the caller's sight, the allocator keeps
// its own record of the block's size and that size's complement. The size
// word inside the brackets is the caller's to damage; this record is what
// tells whether it can be believed, without asking the heap how large its
// blocks are (not every heap can say). Eight bytes keep the caller's memory
// as aligned as the heap's.
constexpr std::size_t RECORD_SIZE = 8;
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

// The heap's block around a guarded block, and back.
unsigned char* heap_block_of(unsigned char* block) {
  return block - RECORD_SIZE;
}
unsigned char* guarded_in(void* heap_block) {
  return static_cast<unsigned char*>(heap_block) + RECORD_SIZE;
}

void* seal(unsigned char* block, std::uint32_t size) {
  write_word(heap_block_of(block), size);
  write_word(heap_block_of(block) + 4, ~size);
  write_word(block, size);
  write_word(block + 4, GUARD_HEAD_MAGIC);
  write_word(block + size - 4, GUARD_TAIL_MAGIC);
  return block + HEAD_SIZE;
}

// The block's size as the allocator recorded it; 0 when the record itself
// was overwritten (a write far enough before the caller's memory).
std::uint32_t recorded_size(unsigned char* block) {
  const std::uint32_t size = read_word(heap_block_of(block));
  return read_word(heap_block_of(block) + 4) == static_cast<std::uint32_t>(~size) && size >= GUARD_OVERHEAD
             ? size
             : 0;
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

// Reports damage to either bracket and returns the size the block really
// has, or 0 when nothing tells it. A size word that disagrees with the
// allocator's record counts as a stomped header; the footer is then checked
// where the record says it is, or left alone when the record is gone too, so
// a wild size word never sends the check or the free fill outside the block.
std::uint32_t guard_check(unsigned char* block) {
  const std::uint32_t size = recorded_size(block);
  if (size == 0 || read_word(block) != size || read_word(block + 4) != GUARD_HEAD_MAGIC) {
    dbg_write("Memory header stomped.\n");
  }
  if (size != 0 && read_word(block + size - 4) != GUARD_TAIL_MAGIC) {
    dbg_write("Memory footer stomped.\n");
  }
  return size;
}

} // namespace

void* guard_malloc(std::size_t size) {
  if (size == 0 || size > MAX_BLOCK - GUARD_OVERHEAD) {
    return nullptr;
  }
  const auto total = static_cast<std::uint32_t>(size + GUARD_OVERHEAD);
  void* heap_block = heap.allocate(RECORD_SIZE + total);
  if (heap_block == nullptr) {
    return nullptr;
  }
  unsigned char* block = guarded_in(heap_block);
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
  const std::uint32_t size = guard_check(block);
  counters.bytes -= size != 0 ? size : read_word(block);
  if (size != 0) {
    std::memset(block, GUARD_FILL, size);
  }
  heap.release(heap_block_of(block));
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
  unsigned char* heap_block = nullptr;
  std::uint32_t old_size = 0;
  if (user != nullptr) {
    unsigned char* block = block_of(user);
    heap_block = heap_block_of(block);
    const std::uint32_t recorded = guard_check(block);
    old_size = recorded != 0 ? recorded : read_word(block);
    counters.bytes -= old_size;
  }
  if (size == 0) {
    heap.release(heap_block);
    --counters.blocks;
    return nullptr;
  }
  const auto new_size = static_cast<std::uint32_t>(size + GUARD_OVERHEAD);
  void* resized = heap.reallocate(heap_block, RECORD_SIZE + new_size);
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
  return seal(guarded_in(resized), new_size);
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
