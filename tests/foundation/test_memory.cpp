/*
 * Checks the guarded heap: guard_malloc, guard_realloc and guard_free wrap each request with an
 * 8-byte head (a size word for the whole block, then a magic word) and a 4-byte tail magic. They
 * fill new bytes, keep block and byte counts with peaks, and report damaged brackets through the
 * debug channel. lib_malloc, lib_realloc and lib_free route to replaceable functions that stop
 * changing once the window system is marked started. The counters are process-wide, so the
 * GuardMemory fixture measures against a snapshot taken in SetUp and fails any test that does not
 * give back what it took.
 */
#include "foundation/memory.h"

#include "foundation/debug.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string channel; // everything the debug channel received

// Collects the debug channel so that reports can be compared exactly.
int capture(const char* text) {
  channel += text;
  return 0;
}

// memcpy reads a word at any byte offset; the tail magic of a 10-byte request starts at offset 18,
// which is not four-byte aligned.
std::uint32_t word_at(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

class GuardMemory : public testing::Test {
protected:
  void SetUp() override {
    channel.clear();
    dbg_set_sink(capture);
    start = guard_counters();
  }
  void TearDown() override {
    dbg_set_sink(nullptr);
    // Restores the default heap functions in case a test swapped them.
    guard_set_heap(nullptr, nullptr, nullptr);
    const GuardCounters end = guard_counters();
    EXPECT_EQ(end.blocks, start.blocks) << "a test leaked guarded blocks";
    EXPECT_EQ(end.bytes, start.bytes);
  }
  // Compared against the SetUp snapshot, because the counters carry over from earlier tests.
  std::int32_t blocks_added() const { return guard_counters().blocks - start.blocks; }
  std::uint32_t bytes_added() const { return guard_counters().bytes - start.bytes; }

  GuardCounters start{};
};

TEST_F(GuardMemory, ZeroBytesIsNullAndUncounted) {
  EXPECT_EQ(guard_malloc(0), nullptr);
  EXPECT_EQ(guard_realloc(nullptr, 0), nullptr);
  EXPECT_EQ(blocks_added(), 0);
  EXPECT_EQ(bytes_added(), 0u);
}

TEST_F(GuardMemory, FreshBlockIsBracketedAndFilled) {
  auto* user = static_cast<unsigned char*>(guard_malloc(10));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(user) % 8, 0u);
  EXPECT_EQ(blocks_added(), 1);
  // 10 requested bytes plus 8 header and 4 footer bytes gives 22.
  EXPECT_EQ(bytes_added(), 22u);

  const unsigned char* block = user - 8;
  // The size word counts the whole block, brackets included.
  EXPECT_EQ(word_at(block), 22u);
  EXPECT_EQ(word_at(block + 4), GUARD_HEAD_MAGIC);
  EXPECT_EQ(word_at(block + 18), GUARD_TAIL_MAGIC);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(user[i], GUARD_FILL) << "byte " << i;
  }
  guard_free(user);
  EXPECT_EQ(blocks_added(), 0);
  EXPECT_EQ(bytes_added(), 0u);
  EXPECT_EQ(channel, "");
}

TEST_F(GuardMemory, PeaksKeepTheHighestCounts) {
  void* a = guard_malloc(100);
  void* b = guard_malloc(50);
  const GuardCounters high = guard_counters();
  EXPECT_GE(high.peak_blocks, start.blocks + 2);
  // Two blocks of 100 + 12 and 50 + 12 bytes add 174.
  EXPECT_GE(high.peak_bytes, start.bytes + 174);
  guard_free(a);
  guard_free(b);
  const GuardCounters low = guard_counters();
  // Freeing lowers the current counts but never the peaks.
  EXPECT_EQ(low.peak_blocks, high.peak_blocks);
  EXPECT_EQ(low.peak_bytes, high.peak_bytes);
}

// Damage to the brackets is reported by free and by resize, and the
// operation still completes.
struct StompCase {
  const char* name;
  bool header;
  bool footer;
  const char* report;
};

const StompCase stomp_cases[] = {
    {"intact", false, false, ""},
    {"footer", false, true, "Memory footer stomped.\n"},
    {"header", true, false, "Memory header stomped.\n"},
    {"both", true, true, "Memory header stomped.\nMemory footer stomped.\n"},
};

class GuardStomp : public GuardMemory, public testing::WithParamInterface<StompCase> {
protected:
  // Allocates 10 bytes and damages the bytes beside the user area as the case asks, leaving the
  // size word intact.
  unsigned char* damaged_block() {
    auto* user = static_cast<unsigned char*>(guard_malloc(10));
    if (GetParam().header) {
      user[-1] = 0; // inside the head magic
    }
    if (GetParam().footer) {
      user[10] = 'x'; // one byte past the request
    }
    return user;
  }
};

TEST_P(GuardStomp, FreeReports) {
  guard_free(damaged_block());
  // When both are damaged, the header report comes before the footer report.
  EXPECT_EQ(channel, GetParam().report);
}

TEST_P(GuardStomp, ResizeReportsAndRebrackets) {
  void* resized = guard_realloc(damaged_block(), 20);
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(channel, GetParam().report);
  // The new block is 20 + 12 = 32 bytes and replaces the old one in the counts.
  EXPECT_EQ(bytes_added(), 32u);
  channel.clear();
  guard_free(resized);
  // Resize writes fresh brackets, so freeing the result reports nothing.
  EXPECT_EQ(channel, "");
}

INSTANTIATE_TEST_SUITE_P(Brackets, GuardStomp, testing::ValuesIn(stomp_cases),
                         [](const testing::TestParamInfo<StompCase>& info) { return info.param.name; });

// A size word overwritten with nonsense would send the footer check and the
// free fill far outside the block; it is reported as a damaged header
// instead. Run in a child: the counters are left off by the wild size.
TEST(GuardMemoryWild, ImpossibleSizeWordIsReportedNotFollowed) {
  // EXPECT_EXIT runs this in a child process; the captured report is copied to stderr so the
  // pattern can match it.
  EXPECT_EXIT(
      {
        channel.clear();
        dbg_set_sink(capture);
        auto* user = static_cast<unsigned char*>(guard_malloc(10));
        const std::uint32_t wild = 0x7FFFFFF0;
        std::memcpy(user - 8, &wild, sizeof wild);
        guard_free(user);
        std::fputs(channel.c_str(), stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^Memory header stomped.\n$");
}

// A size word that is wrong but plausible (inside the block) is reported as a
// damaged header; the footer is still checked where the block really ends,
// and the counters come back to where they were.
struct SizeWordCase {
  const char* name;
  std::uint32_t size_word;
  bool footer;
  const char* report;
};

const SizeWordCase size_word_cases[] = {
    {"smaller", 12, false, "Memory header stomped.\n"},
    {"smaller_footer_too", 12, true, "Memory header stomped.\nMemory footer stomped.\n"},
    {"larger", 200, false, "Memory header stomped.\n"},
};

class GuardSizeWord : public GuardMemory, public testing::WithParamInterface<SizeWordCase> {};

// Only the case that also writes user[10] gets a footer report, and the fixture's TearDown checks
// that the counters still return to the snapshot despite the wrong word.
TEST_P(GuardSizeWord, FreeTrustsItsOwnRecord) {
  auto* user = static_cast<unsigned char*>(guard_malloc(10));
  ASSERT_NE(user, nullptr);
  const std::uint32_t word = GetParam().size_word;
  std::memcpy(user - 8, &word, sizeof word);
  if (GetParam().footer) {
    user[10] = 'x';
  }
  guard_free(user);
  EXPECT_EQ(channel, GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(Wrong, GuardSizeWord, testing::ValuesIn(size_word_cases),
                         [](const testing::TestParamInfo<SizeWordCase>& info) { return info.param.name; });

// A write that runs back over the whole head and beyond it leaves nothing
// that tells the block's size: the header is reported and the footer, which
// could be anywhere, is left alone. In a child, as the counters are left off.
TEST(GuardMemoryWild, DamageBeforeTheHeadIsReportedNotFollowed) {
  // The memset covers the 8 bytes before the block as well as the whole head.
  EXPECT_EXIT(
      {
        channel.clear();
        dbg_set_sink(capture);
        auto* user = static_cast<unsigned char*>(guard_malloc(10));
        std::memset(user - 16, 0x41, 16);
        guard_free(user);
        std::fputs(channel.c_str(), stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^Memory header stomped.\n$");
}

TEST_F(GuardMemory, ResizeAllocatesKeepsAndReleases) {
  // guard_realloc of a null block allocates: 5 + 12 = 17 bytes.
  auto* user = static_cast<char*>(guard_realloc(nullptr, 5));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(blocks_added(), 1);
  EXPECT_EQ(bytes_added(), 17u);

  std::memcpy(user, "abcde", 5);
  // Growing to 300 keeps the first five bytes and the block count, with 312 bytes counted.
  user = static_cast<char*>(guard_realloc(user, 300));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(std::memcmp(user, "abcde", 5), 0);
  EXPECT_EQ(blocks_added(), 1);
  EXPECT_EQ(bytes_added(), 312u);

  // A size of 0 frees the block and returns null.
  EXPECT_EQ(guard_realloc(user, 0), nullptr);
  EXPECT_EQ(blocks_added(), 0);
  EXPECT_EQ(bytes_added(), 0u);
  EXPECT_EQ(channel, "");
}

// Always fail, so the guard's handling of a heap that returns null can be observed.
void* failing_allocate(std::size_t) {
  return nullptr;
}
void* failing_reallocate(void*, std::size_t) {
  return nullptr;
}

TEST_F(GuardMemory, FailedResizeKeepsTheOldBlock) {
  auto* user = static_cast<char*>(guard_malloc(8));
  std::memcpy(user, "kept", 5);
  guard_set_heap(failing_allocate, failing_reallocate, nullptr);

  // A failed allocation of a new block returns null without a report.
  EXPECT_EQ(guard_malloc(4), nullptr);
  EXPECT_EQ(guard_realloc(nullptr, 4), nullptr);
  EXPECT_EQ(channel, "");
  EXPECT_EQ(guard_realloc(user, 64), nullptr);
  // Only a failed resize of an existing block is reported, together with its source location.
  EXPECT_EQ(channel, "(memory.c,197): Realloc failure.\n");
  EXPECT_EQ(blocks_added(), 1);
  // The old 8 + 12 = 20-byte block stays allocated and counted.
  EXPECT_EQ(bytes_added(), 20u);

  // Restores the real heap before the old block is read and freed.
  guard_set_heap(nullptr, nullptr, nullptr);
  EXPECT_STREQ(user, "kept");
  guard_free(user);
}

// Routing: a host's functions until the window system starts, then fixed.
int host_allocations = 0;
void* host_allocate(std::size_t size) {
  ++host_allocations;
  return std::malloc(size);
}
void* host_reallocate(void* block, std::size_t size) {
  return std::realloc(block, size);
}
void host_free(void* block) {
  std::free(block);
}

class LibRouting : public GuardMemory {
protected:
  void TearDown() override {
    // Clears the started flag and restores the guard functions, so later tests see the default
    // routing.
    lib_set_window_system_started(false);
    lib_set_memory(guard_malloc, guard_realloc, guard_free);
    GuardMemory::TearDown();
  }
};

TEST_F(LibRouting, GuardedByDefault) {
  void* block = lib_malloc(10);
  // Without lib_set_memory, lib_malloc goes through guard_malloc: 10 + 12 = 22 bytes.
  EXPECT_EQ(bytes_added(), 22u);
  block = lib_realloc(block, 20);
  EXPECT_EQ(bytes_added(), 32u);
  lib_free(block);
  EXPECT_EQ(blocks_added(), 0);
}

TEST_F(LibRouting, HostFunctionsReplaceTheTargetsUntilTheWindowSystemStarts) {
  host_allocations = 0;
  lib_set_memory(host_allocate, host_reallocate, host_free);
  void* block = lib_malloc(10);
  EXPECT_EQ(host_allocations, 1);
  // The host allocator leaves the guard counters untouched.
  EXPECT_EQ(bytes_added(), 0u);
  lib_free(block);

  lib_set_memory(guard_malloc, guard_realloc, guard_free);
  lib_set_window_system_started(true);
  EXPECT_TRUE(lib_window_system_started());
  // Once the window system has started, lib_set_memory has no effect: the allocation is still
  // guarded and host_allocations stays at 1.
  lib_set_memory(host_allocate, host_reallocate, host_free);
  block = lib_malloc(10);
  EXPECT_EQ(host_allocations, 1);
  EXPECT_EQ(blocks_added(), 1);
  lib_free(block);
}

TEST_F(LibRouting, ReportWritesCountersOnlyWhileGuarded) {
  void* block = lib_malloc(30);
  const GuardCounters now = guard_counters();
  lib_memory_report();
  char expected[200];
  // Current counts come first, then peaks, with blocks in a field of 6 and bytes in a field of 9.
  std::snprintf(expected, sizeof expected,
                "Current memory allocated: %6d blocks, %9u bytes total\n"
                "Max memory allocated:     %6d blocks, %9u bytes total\n",
                now.blocks, now.bytes, now.peak_blocks, now.peak_bytes);
  EXPECT_EQ(channel, expected);
  lib_free(block);

  channel.clear();
  // With the host functions in place, the report prints nothing.
  lib_set_memory(host_allocate, host_reallocate, host_free);
  lib_memory_report();
  EXPECT_EQ(channel, "");
}

// Uses no fixture, so only the block count is compared, by hand.
TEST(GuardMemoryNull, FreeOfNullDoesNothing) {
  const GuardCounters before = guard_counters();
  // Both free functions take null without changing the block count.
  guard_free(nullptr);
  lib_free(nullptr);
  EXPECT_EQ(guard_counters().blocks, before.blocks);
}

} // namespace
