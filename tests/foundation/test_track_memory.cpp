/*
 * Tests a tracking allocator that keeps a signed running total of live bytes across malloc,
 * calloc, realloc, strdup and free calls, each tagged with a module name and a line. The
 * underlying functions can be replaced with track_set_functions, and adapter functions let the
 * string map and the archive code allocate through the tracker. Failed allocations, a null free
 * and a negative total print a report through the output chosen with track_set_output and end the
 * process with status 1, checked here in death tests and in a forked child. The fixture records
 * the total before each test and requires it again afterwards.
 */
#include "foundation/track_memory.h"

#include "foundation/string_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing::ExitedWithCode;

// Reports go to standard error inside death tests, where gtest reads them.
void report_to_stderr(const char* text) {
  std::fputs(text, stderr);
}

void* refuse_allocate(std::size_t) {
  return nullptr;
}
void* refuse_reallocate(void*, std::size_t) {
  return nullptr;
}

// Hands out one static arena whatever the size, so that huge totals can be
// reached without touching real memory. Nothing is ever written past the
// header by the callers below.
alignas(std::max_align_t) unsigned char arena[64];
void* arena_allocate(std::size_t) {
  return arena;
}
void* arena_reallocate(void*, std::size_t) {
  return arena;
}
void arena_free(void*) {}

class TrackMemory : public testing::Test {
protected:
  // The total is process-wide, so tests compare against its value at the start rather than against
  // zero.
  void SetUp() override { start_total = track_get_total(); }
  void TearDown() override {
    // Restores the default functions even when a test stopped midway.
    track_set_functions(nullptr, nullptr, nullptr);
    EXPECT_EQ(track_get_total(), start_total) << "a test leaked tracked memory";
  }
  int grown() const { return track_get_total() - start_total; }

  int start_total = 0;
};

TEST_F(TrackMemory, TotalsFollowEveryOperation) {
  // A zero-byte request still returns a non-null block and adds 0 to the total.
  void* empty = track_malloc(0, "test", 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(grown(), 0);

  void* ten = track_malloc(10, "test", 2);
  char* abc = track_strdup("abc", "test", 3);
  EXPECT_STREQ(abc, "abc");
  // 10 bytes plus "abc" with its terminator: 10 + 4 = 14.
  EXPECT_EQ(grown(), 14);

  std::memcpy(ten, "0123456789", 10);
  // The total follows the new size: 14 - 10 + 30 = 34, then 34 - 30 + 4 = 8 after the shrink, with
  // the leading bytes kept each time.
  ten = track_realloc(ten, 30, "test", 4);
  EXPECT_EQ(grown(), 34);
  EXPECT_EQ(std::memcmp(ten, "0123456789", 10), 0);
  ten = track_realloc(ten, 4, "test", 5);
  EXPECT_EQ(grown(), 8);
  EXPECT_EQ(std::memcmp(ten, "0123", 4), 0);

  auto* zeroed = static_cast<unsigned char*>(track_calloc(3, 5, "test", 6));
  // calloc counts 3 * 5 = 15 bytes, giving 8 + 15 = 23, and clears all of them.
  EXPECT_EQ(grown(), 23);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(zeroed[i], 0) << "byte " << i;
  }

  track_free(zeroed, "test", 7);
  track_free(ten, "test", 8);
  track_free(abc, "test", 9);
  track_free(empty, "test", 10);
  EXPECT_EQ(grown(), 0);
}

TEST_F(TrackMemory, BlocksAreAlignedForAnyObject) {
  std::array<void*, 6> blocks{};
  constexpr std::array<std::size_t, 6> sizes{0, 1, 3, 8, 13, 100};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    blocks[i] = track_malloc(sizes[i], "test", 1);
    // Checked for size 0 and odd sizes alike, and again below after a realloc to 5000 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % alignof(std::max_align_t), 0u) << sizes[i];
  }
  blocks[2] = track_realloc(blocks[2], 5000, "test", 2);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[2]) % alignof(std::max_align_t), 0u);
  for (void* block : blocks) {
    track_free(block, "test", 3);
  }
}

TEST_F(TrackMemory, ReallocOfNullAllocates) {
  // A null block makes realloc act as malloc and add 12 to the total.
  void* block = track_realloc(nullptr, 12, "test", 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(grown(), 12);
  track_free(block, "test", 2);
}

TEST_F(TrackMemory, InstalledFunctionsServeEveryBlock) {
  // Static, so that captureless lambdas, which convert to plain function pointers, can update
  // them.
  static int allocations, reallocations, frees;
  allocations = reallocations = frees = 0;
  track_set_functions(
      [](std::size_t size) {
        ++allocations;
        return std::malloc(size);
      },
      [](void* block, std::size_t size) {
        ++reallocations;
        return std::realloc(block, size);
      },
      [](void* block) {
        ++frees;
        std::free(block);
      });
  void* block = track_malloc(4, "test", 1);
  block = track_realloc(block, 40, "test", 2);
  track_free(block, "test", 3);
  // Each tracked call reached exactly one installed function.
  EXPECT_EQ(allocations, 1);
  EXPECT_EQ(reallocations, 1);
  EXPECT_EQ(frees, 1);
}

TEST_F(TrackMemory, AdaptersFollowTheCLibraryContract) {
  void* map_block = track_map_reallocate(nullptr, 6);
  ASSERT_NE(map_block, nullptr);
  map_block = track_map_reallocate(map_block, 16);
  void* more = track_map_allocate(2);
  char* name = track_archive_strdup("install.dat");
  void* record = track_archive_allocate(16);
  EXPECT_STREQ(name, "install.dat");
  // map_reallocate from null allocates 6 bytes and then grows them to 16; add 2, then 12 for
  // "install.dat" with its terminator, then 16 for the record, 46 in all.
  EXPECT_EQ(grown(), 16 + 2 + 12 + 16);
  EXPECT_EQ(track_archive_strdup(nullptr), nullptr);

  // Unlike track_free, the adapters accept null without a fatal report.
  track_map_free(nullptr);
  track_archive_free(nullptr);
  track_map_free(map_block);
  track_map_free(more);
  track_archive_free(name);
  track_archive_free(record);
  EXPECT_EQ(grown(), 0);
}

// The string map counts every key, data block and entry array through the
// adapters, and gives it all back when freed.
TEST_F(TrackMemory, StringMapThroughTheAdaptersReturnsToZero) {
  smap_set_allocator(track_map_allocate, track_map_reallocate, track_map_free);
  StringMap map{};
  ASSERT_EQ(smap_init(map, 0, 8, nullptr), 0);
  const char data[8] = "payload";
  for (int i = 0; i < 15; ++i) {
    const std::string key = "key" + std::to_string(i);
    ASSERT_EQ(smap_insert(map, key.c_str(), data), 0);
  }
  // The 15 copied 8-byte data blocks alone make 120 bytes; keys and the entry array push the total
  // higher.
  EXPECT_GT(grown(), 15 * 8);
  ASSERT_EQ(smap_delete(map, "key3"), 0);
  ASSERT_EQ(smap_free(map), 0);
  smap_set_allocator(nullptr, nullptr, nullptr);
  EXPECT_EQ(grown(), 0);
}

// Every fatal path: the exact report, then exit status 1.
struct FatalCase {
  const char* name;
  void (*run)();
  const char* report;
};

// Reports give the requested size in decimal and in hex in parentheses, escaped because the
// expectation is a regular expression: 100 is 64 in hex, 4 * 8 = 32 is 20, "abcd" with its
// terminator is 5, and 300 is 12c.
const FatalCase fatal_cases[] = {
    {"free_of_null", [] { track_free(nullptr, "instutil", 412); },
     "free: free of a null ptr, instutil 412\n"},
    {"malloc_fails",
     [] {
       track_set_functions(refuse_allocate, nullptr, nullptr);
       track_malloc(100, "widget", 77);
     },
     "malloc: Error allocating block of size 100 \\(64\\), widget 77\n"},
    {"calloc_fails",
     [] {
       track_set_functions(refuse_allocate, nullptr, nullptr);
       track_calloc(4, 8, "scroll", 9);
     },
     "calloc: Error allocating block of size 32 \\(20\\), scroll 9\n"},
    {"strdup_fails",
     [] {
       track_set_functions(refuse_allocate, nullptr, nullptr);
       track_strdup("abcd", "fontmgr", 3);
     },
     "strdup: Error allocating block of size 5 \\(5\\), fontmgr 3\n"},
    {"realloc_fails",
     [] {
       void* block = track_malloc(8, "region", 1);
       track_set_functions(nullptr, refuse_reallocate, nullptr);
       track_realloc(block, 300, "region", 2);
     },
     "realloc: Error allocating block of size 300 \\(12c\\), region 2\n"},
    {"request_too_big_for_header",
     [] {
       // The arena would satisfy the request, so the failure comes from the size 0x80000000 alone,
       // not from the allocator.
       track_set_functions(arena_allocate, nullptr, nullptr);
       track_malloc(std::size_t{0x80000000}, "pcx", 5);
     },
     "malloc: Error allocating block of size 2147483648 \\(80000000\\), pcx 5\n"},
    {"calloc_product_overflows", [] { track_calloc(SIZE_MAX / 2, 4, "widget", 6); },
     "calloc: Error allocating"},
    {"total_goes_negative",
     [] {
       track_set_functions(arena_allocate, arena_reallocate, arena_free);
       // 0x7FFFFFF0 + 0x20 = 0x80000010, which wraps the int total to -2147483632 and is fatal;
       // the arena keeps real memory untouched.
       track_malloc(0x7FFFFFF0, "main", 1);
       track_malloc(0x20, "main", 2);
     },
     "Total went negative!!! \\(Total: -2147483632\\)\n"},
};

class TrackMemoryFatal : public testing::TestWithParam<FatalCase> {};

TEST_P(TrackMemoryFatal, ReportsAndExitsWithStatusOne) {
  const FatalCase& fatal = GetParam();
  // EXPECT_EXIT runs the block in a child process, so the installed output and functions do not
  // reach the other tests.
  EXPECT_EXIT(
      {
        track_set_output(report_to_stderr);
        fatal.run();
      },
      ExitedWithCode(1), fatal.report);
}

TEST_P(TrackMemoryFatal, SilencedOutputStillExits) {
  const FatalCase& fatal = GetParam();
  // With the output set to null nothing is printed, yet the process still exits with status 1.
  EXPECT_EXIT(
      {
        track_set_output(nullptr);
        fatal.run();
      },
      ExitedWithCode(1), "^$");
}

INSTANTIATE_TEST_SUITE_P(Paths, TrackMemoryFatal, testing::ValuesIn(fatal_cases),
                         [](const testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

TEST(TrackMemoryReport, LongReportIsCutToItsBuffer) {
  // A 300-character module name makes the report longer than its buffer, and the output receives
  // only 255 characters of it.
  const std::string module(300, 'm');
  EXPECT_EXIT(
      {
        track_set_output([](const char* text) { std::fprintf(stderr, "[%zu]", std::strlen(text)); });
        track_free(nullptr, module.c_str(), 1);
      },
      ExitedWithCode(1), "^\\[255\\]$");
}

// The default output is standard output: run the fatal path in a child whose
// standard output is a pipe.
TEST(TrackMemoryReport, DefaultOutputIsStandardOutput) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Flushed before the fork so buffered output is not written twice, once by each process.
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    track_free(nullptr, "main", 99);
    _exit(42); // not reached
  }
  // The parent closes its write end so that read returns 0 once the child has exited.
  close(pipe_ends[1]);
  std::string output;
  char buffer[128];
  ssize_t got;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(output, "free: free of a null ptr, main 99\n");
}

} // namespace
