// The memory-functions record: missing entries are filled from a fallback,
// and the heap entries allocate from the C library's heap.

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/memory_functions.h"

namespace {

// Only their addresses matter: the first test compares them with the filled entries to show which
// record each entry came from.
void* no_allocate(std::size_t) {
  return nullptr;
}
void no_release(void*) {}

TEST(MemoryFunctions, NullEntriesComeFromTheFallback) {
  // Only reallocate is null here, so only it should be taken from HEAP_MEMORY.
  const MemoryFunctions chosen{.allocate = no_allocate, .reallocate = nullptr, .release = no_release};
  const MemoryFunctions filled = memory_functions_or(chosen, HEAP_MEMORY);
  EXPECT_EQ(filled.allocate, no_allocate);
  EXPECT_EQ(filled.reallocate, heap_reallocate);
  EXPECT_EQ(filled.release, no_release);
  // With every entry null, the result takes all of its entries from the fallback.
  const MemoryFunctions none{.allocate = nullptr, .reallocate = nullptr, .release = nullptr};
  const MemoryFunctions heap = memory_functions_or(none, HEAP_MEMORY);
  EXPECT_EQ(heap.allocate, heap_allocate);
  EXPECT_EQ(heap.release, heap_release);
}

TEST(MemoryFunctions, TheHeapEntriesKeepTheContentsAcrossAReallocation) {
  auto* block = static_cast<char*>(HEAP_MEMORY.allocate(6));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "heap!", 6);
  // Growing from 6 to 4096 bytes must keep the first 6, terminator included, for the string
  // comparison below.
  block = static_cast<char*>(HEAP_MEMORY.reallocate(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "heap!");
  HEAP_MEMORY.release(block);
}

} // namespace
