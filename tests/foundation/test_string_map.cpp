/*
 * Tests a map of C-string keys, kept sorted with letter case folded, where each key may carry a
 * copied data block of the map's fixed data size. A record is valid only while its magic equals
 * SMAP_MAGIC: init sets it, free clears the whole record, and every operation refuses a record
 * without it. Allocation goes through a replaceable triple of heap functions, which the
 * CountingHeap fixture installs to count live blocks and to force failures. The last tests write
 * images (a big-endian header, then length-prefixed keys with their data) to a temporary file,
 * read them back with smap_load and check what survives damage.
 */
#include "common/temp_prefix.h"
#include "foundation/string_map.h"

#include "os/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the keys in stored order, so a test can compare the whole sorted sequence at once.
std::vector<std::string> keys_of(const StringMap& map) {
  std::vector<std::string> keys;
  for (int i = 0; i < map.count; ++i)
    keys.emplace_back(map.entries[i].key);
  return keys;
}

// A map of keys without data, inserted in the order given.
StringMap make_map(const std::vector<std::string>& keys, int capacity = 0) {
  StringMap map{};
  // Capacity 0 leaves entries null until the first insert, and data size 0 makes insert ignore any
  // data pointer.
  EXPECT_EQ(smap_init(map, capacity, 0, nullptr), 0);
  for (const auto& key : keys)
    EXPECT_EQ(smap_insert(map, key.c_str(), nullptr), 0) << key;
  return map;
}

// Heap functions that count live blocks and can be told to fail.
struct CountingHeap {
  static inline int live = 0;
  static inline int calls_left = -1; // allocations that may still succeed; -1: unlimited

  // Counts down the allowed allocations; once calls_left reaches 0 every later call fails until a
  // test resets it. For example, calls_left 2 lets two calls through and refuses the third.
  static bool refuse() {
    if (calls_left == 0)
      return true;
    if (calls_left > 0)
      --calls_left;
    return false;
  }
  static void* allocate(std::size_t size) {
    if (refuse())
      return nullptr;
    ++live;
    return std::malloc(size);
  }
  // Reallocation draws on the same budget as allocate but leaves live alone.
  static void* reallocate(void* block, std::size_t size) {
    return refuse() ? nullptr : std::realloc(block, size);
  }
  static void release(void* block) {
    --live;
    std::free(block);
  }
};

class StringMapHeap : public ::testing::Test {
protected:
  void SetUp() override {
    CountingHeap::live = 0;
    CountingHeap::calls_left = -1;
    // Installed per test, so each test starts with an unlimited budget and a zero count.
    smap_set_allocator(CountingHeap::allocate, CountingHeap::reallocate, CountingHeap::release);
  }
  // Null entries put the map back on its default heap for the tests that follow.
  void TearDown() override { smap_set_allocator(nullptr, nullptr, nullptr); }
};

// Letters fold to lower case, so '_' and '[' sort before both 'a' and 'A', and 'Z' after 'a';
// bytes with the high bit set are not folded and compare above all ASCII as unsigned values.
TEST(StringMapCompare, FoldsOnlyAsciiLettersAndComparesUnsigned) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"", "", 0},
      {"_", "a", -1},
      {"_", "A", -1},
      {"Z", "a", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"[", "A", -1},
      {"\xe9", "z", 1},
      {"a\xc9", "A\xe9", -1},
      {"", "a", -1},
      {"B", "a", 1},
      {"Install", "INSTALL", 0},
  };
  for (const auto& c : cases) {
    const int r = smap_compare(c.a, c.b);
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

TEST(StringMap, KeepsKeysSortedIgnoringCase) {
  // '_' comes first because it lies below the folded 'a'.
  StringMap map = make_map({"b", "A", "_"});
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"_", "A", "b"}));
  smap_free(map);

  map = make_map({"delta", "Alpha", "charlie", "BRAVO", "echo", "_x", "a"});
  EXPECT_EQ(keys_of(map),
            (std::vector<std::string>{"_x", "a", "Alpha", "BRAVO", "charlie", "delta", "echo"}));
  smap_free(map);
}

TEST(StringMap, RefusesAKeyPresentInAnotherCase) {
  StringMap map = make_map({"key"});
  // A key equal to an existing one after folding makes insert return -1 and leave the map
  // unchanged.
  EXPECT_EQ(smap_insert(map, "KEY", nullptr), -1);
  EXPECT_EQ(keys_of(map), std::vector<std::string>{"key"});
  smap_free(map);
}

TEST(StringMap, GrowsTwiceItsCapacityPlusTwo) {
  StringMap map{};
  ASSERT_EQ(smap_init(map, 0, 0, nullptr), 0);
  EXPECT_EQ(map.capacity, 0);
  EXPECT_EQ(map.entries, nullptr);
  // The array grows only when full, to 2 * capacity + 2: 0 becomes 2 on the first insert, 2
  // becomes 6 on the third, 6 becomes 14 on the seventh and 14 becomes 30 on the fifteenth.
  const int expected[] = {2, 2, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14, 30};
  for (int i = 0; i < 15; ++i) {
    const std::string key = "k" + std::to_string(i);
    ASSERT_EQ(smap_insert(map, key.c_str(), nullptr), 0);
    EXPECT_EQ(map.capacity, expected[i]) << "after insert " << i + 1;
  }
  EXPECT_EQ(map.count, 15);
  smap_free(map);
}

TEST(StringMap, FindGivesTheIndexOrTheInsertionPoint) {
  StringMap map = make_map({"b", "d", "f"});
  struct Case {
    const char* key;
    int result;
    int index;
  };
  // On a miss, index is where the key would go: "c" falls between "b" at 0 and "d" at 1, so 1; "g"
  // goes past the end at 3, and "" goes before everything at 0.
  const Case cases[] = {{"a", -1, 0}, {"b", 0, 0}, {"c", -1, 1}, {"D", 0, 1},
                        {"e", -1, 2}, {"F", 0, 2}, {"g", -1, 3}, {"", -1, 0}};
  for (const auto& c : cases) {
    int index = -99;
    EXPECT_EQ(smap_find(map, c.key, index), c.result) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
    // smap_search reports the same match as smap_find but turns every miss into -1.
    EXPECT_EQ(smap_search(map, c.key), c.result == 0 ? c.index : -1) << c.key;
  }
  smap_free(map);

  StringMap empty = make_map({});
  int index = -99;
  EXPECT_EQ(smap_find(empty, "x", index), -1);
  // An empty map still reports insertion point 0.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(smap_search(empty, "x"), -1);
  EXPECT_EQ(smap_delete(empty, "x"), -1);
  smap_free(empty);
}

TEST_F(StringMapHeap, DeleteClosesTheGapAndKeepsTheCapacity) {
  StringMap map{};
  // Data size 4 makes each insert copy four bytes, so every entry owns both a key block and a data
  // block.
  ASSERT_EQ(smap_init(map, 0, 4, nullptr), 0);
  for (const char* key : {"a", "b", "c", "d"})
    ASSERT_EQ(smap_insert(map, key, std::string(4, key[0]).c_str()), 0);
  // Deletion matches with case folded, so "B" removes "b" and a second attempt finds nothing.
  EXPECT_EQ(smap_delete(map, "B"), 0);
  EXPECT_EQ(smap_delete(map, "b"), -1);
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"a", "c", "d"}));
  // Four inserts grew the array from 0 to 2 to 6, and deletion never shrinks it.
  EXPECT_EQ(map.capacity, 6);
  // Later entries shift down to close the gap, so "c" now sits at index 1 with its own data.
  EXPECT_EQ(static_cast<const char*>(map.entries[1].data)[0], 'c');
  EXPECT_EQ(smap_delete(map, "d"), 0);
  EXPECT_EQ(smap_delete(map, "a"), 0);
  EXPECT_EQ(keys_of(map), std::vector<std::string>{"c"});
  EXPECT_EQ(CountingHeap::live, 3); // the entry array and the key and data of "c"
  EXPECT_EQ(smap_free(map), 0);
  // Freeing releases those three blocks and brings the count back to zero.
  EXPECT_EQ(CountingHeap::live, 0);
}

TEST(StringMap, CopiesDataBlocksOnlyWhenItHasADataSize) {
  const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  StringMap sized{};
  ASSERT_EQ(smap_init(sized, 2, 8, nullptr), 0);
  ASSERT_EQ(smap_insert(sized, "with", data), 0);
  ASSERT_EQ(smap_insert(sized, "without", nullptr), 0);
  ASSERT_NE(sized.entries[0].data, nullptr);
  // The stored block is a copy, not the caller's array.
  EXPECT_NE(sized.entries[0].data, static_cast<const void*>(data));
  EXPECT_EQ(std::memcmp(sized.entries[0].data, data, 8), 0);
  // A null data pointer stays null even when the map has a data size.
  EXPECT_EQ(sized.entries[1].data, nullptr);
  smap_free(sized);

  StringMap bare = make_map({});
  ASSERT_EQ(smap_insert(bare, "k", data), 0);
  // With data size 0 the data pointer is ignored and nothing is stored.
  EXPECT_EQ(bare.entries[0].data, nullptr);
  smap_free(bare);
}

TEST(StringMap, ResizeKeepsEntriesAndRefusesToDropAny) {
  StringMap map = make_map({"a", "b", "c"});
  // With three entries at capacity 6, shrinking below the count fails and keeps capacity 6, while
  // shrinking to exactly the count succeeds.
  EXPECT_EQ(smap_resize(map, 2), -1);
  EXPECT_EQ(map.capacity, 6);
  EXPECT_EQ(smap_resize(map, 3), 0);
  EXPECT_EQ(map.capacity, 3);
  EXPECT_EQ(smap_resize(map, 40), 0);
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"a", "b", "c"}));
  smap_free(map);

  StringMap empty = make_map({}, 5);
  // Resizing an empty map to 0 releases the array, and the next insert grows it from 0 to 2.
  EXPECT_EQ(smap_resize(empty, 0), 0);
  EXPECT_EQ(empty.entries, nullptr);
  EXPECT_EQ(smap_insert(empty, "x", nullptr), 0);
  EXPECT_EQ(empty.capacity, 2);
  smap_free(empty);
}

TEST(StringMap, InitRefusesNegativeSizesAndFreeClearsTheRecord) {
  StringMap map{};
  // A negative capacity or data size fails before the magic is written, so the record stays
  // invalid.
  EXPECT_EQ(smap_init(map, -1, 0, nullptr), -1);
  EXPECT_NE(map.magic, SMAP_MAGIC);
  EXPECT_EQ(smap_init(map, 4, -1, nullptr), -1);
  EXPECT_NE(map.magic, SMAP_MAGIC);

  // Only load_file is set, which shows that init keeps the caller's functions and that free clears
  // them.
  const StringMapIo funcs{.load_file = [](os::File&, void*, int, int) { return 0; },
                          .save_file = nullptr,
                          .load_stream = nullptr,
                          .save_stream = nullptr};
  ASSERT_EQ(smap_init(map, 4, 16, &funcs), 0);
  EXPECT_EQ(map.magic, SMAP_MAGIC);
  EXPECT_EQ(map.funcs.load_file, funcs.load_file);
  ASSERT_EQ(smap_insert(map, "k", "0123456789abcdef"), 0);
  EXPECT_EQ(smap_free(map), 0);
  // Free zeroes the magic and every field, so the second free sees an invalid record and fails.
  EXPECT_EQ(map.magic, 0u);
  EXPECT_EQ(map.count, 0);
  EXPECT_EQ(map.capacity, 0);
  EXPECT_EQ(map.data_size, 0);
  EXPECT_EQ(map.entries, nullptr);
  EXPECT_EQ(map.funcs.load_file, nullptr);
  EXPECT_EQ(smap_free(map), -1);
}

TEST(StringMap, EveryOperationFailsOnAnInvalidRecord) {
  StringMapEntry entry{nullptr, nullptr};
  StringMap map{};
  // Any magic other than SMAP_MAGIC marks the record invalid, even with a plausible entry array.
  map.magic = 0xFEBAFEBBu;
  map.count = 1;
  map.capacity = 1;
  map.entries = &entry;
  const StringMap before = map;
  int index = 42;
  EXPECT_EQ(smap_insert(map, "k", nullptr), -1);
  EXPECT_EQ(smap_delete(map, "k"), -1);
  EXPECT_EQ(smap_search(map, "k"), -1);
  EXPECT_EQ(smap_find(map, "k", index), -1);
  EXPECT_EQ(index, 42);
  EXPECT_EQ(smap_resize(map, 10), -1);
  EXPECT_EQ(smap_free(map), -1);
  // No operation writes to an invalid record: its bytes are identical afterwards, and smap_find
  // left index untouched.
  EXPECT_EQ(std::memcmp(&map, &before, sizeof map), 0);
}

TEST_F(StringMapHeap, AllocationFailureLeavesTheMapAsItWas) {
  StringMap map{};
  ASSERT_EQ(smap_init(map, 2, 4, nullptr), 0);
  ASSERT_EQ(smap_insert(map, "a", "1111"), 0);
  ASSERT_EQ(smap_insert(map, "c", "3333"), 0);
  // Blocks alive before the failing inserts; each failure must leave exactly these.
  const int live = CountingHeap::live;
  // The key copy, the data copy and the growth of the full array each fail
  // in turn.
  for (int allowed = 0; allowed < 3; ++allowed) {
    // allowed is how many allocations succeed before one fails: 0 fails the key copy, 1 the data
    // copy and 2 the growth of the full array from capacity 2.
    CountingHeap::calls_left = allowed;
    EXPECT_EQ(smap_insert(map, "b", "2222"), -1) << allowed;
    EXPECT_EQ(keys_of(map), (std::vector<std::string>{"a", "c"})) << allowed;
    EXPECT_EQ(map.capacity, 2);
    // An unchanged live count means blocks allocated before the failure were released again.
    EXPECT_EQ(CountingHeap::live, live) << allowed;
  }
  CountingHeap::calls_left = -1;
  // With the budget restored the same insert succeeds, and "b" lands between "a" and "c" at index
  // 1.
  EXPECT_EQ(smap_insert(map, "b", "2222"), 0);
  EXPECT_EQ(std::memcmp(map.entries[1].data, "2222", 4), 0);
  smap_free(map);
  EXPECT_EQ(CountingHeap::live, 0);

  CountingHeap::calls_left = 0;
  // Init with capacity 3 must allocate, so a zero budget makes it fail without marking the record
  // valid.
  EXPECT_EQ(smap_init(map, 3, 0, nullptr), -1);
  EXPECT_NE(map.magic, SMAP_MAGIC);
}

TEST(StringMap, NullAllocatorRestoresTheStandardHeap) {
  // With reallocate null the map stays on the standard heap: the counting allocate is never
  // called, so live stays 0.
  smap_set_allocator(CountingHeap::allocate, nullptr, CountingHeap::release);
  CountingHeap::live = 0;
  StringMap map = make_map({"a"});
  EXPECT_EQ(CountingHeap::live, 0);
  smap_free(map);
}

// File images -------------------------------------------------------------

std::string be32(std::uint32_t v) {
  // Most significant byte first, the order the image format uses for its words.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string header(std::int32_t count, std::int32_t capacity, std::int32_t data_size) {
  // Header words are count, capacity, data size and a fourth word; here that word is 0xDEADBEEF,
  // while smap_save writes 0 there, so smap_load accepts either.
  return be32(static_cast<std::uint32_t>(count)) + be32(static_cast<std::uint32_t>(capacity)) +
         be32(static_cast<std::uint32_t>(data_size)) + be32(0xDEADBEEF);
}

std::string entry(const std::string& key, const std::string& data = {}) {
  // One length byte, the key bytes with no terminator, then data_size bytes of data; the single
  // length byte caps keys at 255 bytes.
  return static_cast<char>(key.size()) + key + data;
}

class StringMapImage : public ::testing::Test {
protected:
  // Loads the bytes as one image into a map that already holds a key.
  int load(const std::string& bytes, StringMap& map, const StringMapIo* funcs = nullptr, int flags = 0) {
    machine.write("image.bin", bytes);
    EXPECT_EQ(smap_init(map, 0, 0, funcs), 0);
    // The stale key shows whether loading drops what the map held before.
    EXPECT_EQ(smap_insert(map, "stale", nullptr), 0);
    os::File* file = os::file_open(test_support::TempPrefix::win_path("image.bin"), "rb");
    EXPECT_NE(file, nullptr);
    // -2 keeps a failed open apart from smap_load's own -1.
    if (file == nullptr)
      return -2;
    const int result = smap_load(*file, map, flags);
    os::file_close(file);
    return result;
  }
  test_support::TempPrefix machine;
};

TEST_F(StringMapImage, LoadsEntriesInFileOrder) {
  const std::string bytes =
      header(3, 5, 2) + entry(".", std::string("\0\1", 2)) + entry("ART", "ab") + entry("sound", "\n\r");
  StringMap map{};
  // The header's capacity 5 and data size 2 replace the 0 and 0 given to init.
  ASSERT_EQ(load(bytes, map), 0);
  EXPECT_EQ(map.magic, SMAP_MAGIC);
  EXPECT_EQ(map.capacity, 5);
  EXPECT_EQ(map.data_size, 2);
  // Keys come back in file order, which here is also the folded sort order.
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{".", "ART", "sound"}));
  EXPECT_EQ(std::memcmp(map.entries[0].data, "\0\1", 2), 0);
  EXPECT_EQ(std::memcmp(map.entries[2].data, "\n\r", 2), 0);
  // Lookup with case folded finds the loaded entry, so loaded entries serve searches like inserted
  // ones.
  EXPECT_EQ(smap_search(map, "art"), 1);
  smap_free(map);
}

TEST_F(StringMapImage, DamagedImagesFailAndKeepTheCompleteEntries) {
  const std::string one = entry("a", "xy");
  struct Case {
    const char* what;
    std::string bytes;
    int result;
    int count;
    int capacity;
  };
  // Header faults leave count 0 and capacity 0; faults inside an entry keep the header's capacity
  // 2 and the one whole entry before them. A count above the capacity fails, while a negative
  // capacity with count 0 loads as an empty map. Capacity 20000 is kept though the file holds one
  // entry, up to SMAP_MAX_IMAGE_CAPACITY; one more fails.
  const Case cases[] = {
      {"empty image", header(0, 0, 0), 0, 0, 0},
      {"negative capacity", header(0, -3, 0), 0, 0, 0},
      {"no entries but room", header(0, 4, 2), 0, 0, 4},
      {"short header", header(1, 1, 2).substr(0, 10), -1, 0, 0},
      {"no header", "", -1, 0, 0},
      {"negative count", header(-1, 4, 2), -1, 0, 0},
      {"count above capacity", header(3, 2, 2) + one + one + one, -1, 0, 0},
      {"count without capacity", header(2, 0, 2) + one + entry("b", "zz"), -1, 0, 0},
      {"negative data size", header(1, 1, -2) + one, -1, 0, 0},
      {"ends before a key length", header(2, 2, 2) + one, -1, 1, 2},
      {"key runs past the end",
       header(2, 2, 2) + one +
           "\x05"
           "bc",
       -1, 1, 2},
      {"ends inside data", header(2, 2, 2) + one + entry("b", "z"), -1, 1, 2},
      {"line feed in a key", header(2, 2, 2) + one + entry("b\nc", "zz"), -1, 1, 2},
      {"long key", header(1, 1, 0) + entry(std::string(255, 'k')), 0, 1, 1},
      {"empty key", header(1, 1, 2) + entry("", "zz"), 0, 1, 1},
      {"room reserved far beyond the file", header(1, 20000, 2) + one, 0, 1, 20000},
      {"the largest room an image may reserve", header(0, SMAP_MAX_IMAGE_CAPACITY, 2), 0, 0,
       SMAP_MAX_IMAGE_CAPACITY},
      {"more room than may be reserved", header(1, SMAP_MAX_IMAGE_CAPACITY + 1, 2) + one, -1, 0, 0},
      {"all the room there is", header(1, INT32_MAX, 2) + one, -1, 0, 0},
  };
  for (const auto& c : cases) {
    StringMap map{};
    EXPECT_EQ(load(c.bytes, map), c.result) << c.what;
    EXPECT_EQ(map.magic, SMAP_MAGIC) << c.what;
    EXPECT_EQ(map.count, c.count) << c.what;
    EXPECT_EQ(map.capacity, c.capacity) << c.what;
    // Every case, failing or not, drops the key the map held before loading.
    EXPECT_EQ(smap_search(map, "stale"), -1) << c.what;
    for (int i = 0; i < map.count; ++i)
      EXPECT_NE(map.entries[i].key, nullptr) << c.what;
    if (c.count == 1 && c.capacity == 2) {
      EXPECT_EQ(keys_of(map), std::vector<std::string>{"a"}) << c.what;
    }
    // What is left is a usable map.
    EXPECT_EQ(smap_insert(map, "zz", "12"), 0) << c.what;
    EXPECT_EQ(smap_free(map), 0) << c.what;
  }
}

// Member records as the archive stores them: four big-endian words, read
// into host integers, and only for a data size of 16.
int load_record(os::File& file, void* data, int data_size, int flags) {
  // Refusing other sizes and flags shows that smap_load passes the header's data size and the
  // caller's flags through unchanged.
  if (data_size != 16 || flags != 7)
    return -1;
  unsigned char raw[16];
  // A short read fails the entry, which the truncated record below relies on.
  if (os::file_read(raw, 1, 16, file) != 16)
    return -1;
  auto* words = static_cast<std::uint32_t*>(data);
  // Each word is assembled most significant byte first, so the bytes 00 00 04 D2 give 1234 on any
  // host.
  for (int i = 0; i < 4; ++i)
    words[i] = (std::uint32_t{raw[4 * i]} << 24) | (std::uint32_t{raw[4 * i + 1]} << 16) |
               (std::uint32_t{raw[4 * i + 2]} << 8) | raw[4 * i + 3];
  return 0;
}

int save_record(os::File& file, const void* data, int data_size, int flags) {
  if (data_size != 16 || flags != 7)
    return -1;
  const auto* words = static_cast<const std::uint32_t*>(data);
  std::string raw;
  for (int i = 0; i < 4; ++i)
    raw += be32(words[i]);
  // Succeeds only if all 16 bytes were written.
  return os::file_write(raw.data(), 1, raw.size(), file) == raw.size() ? 0 : -1;
}

TEST_F(StringMapImage, LoadFunctionReadsEachBlockWithTheCallersFlags) {
  const StringMapIo funcs{
      .load_file = load_record, .save_file = save_record, .load_stream = nullptr, .save_stream = nullptr};
  const std::string record = be32(0x20) + be32(1234) + be32(99) + be32(0);
  // The second record is cut to 9 of its 16 bytes, so reading it fails while the first entry stays
  // loaded.
  const std::string bytes = header(2, 2, 16) + entry("A.PCX", record) + entry("B.PCX", record.substr(0, 9));
  StringMap map{};
  EXPECT_EQ(load(bytes, map, &funcs, 7), -1);
  ASSERT_EQ(map.count, 1);
  const auto* words = static_cast<const std::uint32_t*>(map.entries[0].data);
  EXPECT_EQ(words[0], 0x20u);
  EXPECT_EQ(words[1], 1234u);
  EXPECT_EQ(words[2], 99u);
  smap_free(map);

  // Flags 3 make load_record refuse even a complete record, so nothing is loaded.
  EXPECT_EQ(load(header(1, 1, 16) + entry("A.PCX", record), map, &funcs, 3), -1);
  EXPECT_EQ(map.count, 0);
  smap_free(map);
}

TEST_F(StringMapImage, SavedImagesLoadBackUnchanged) {
  const StringMapIo funcs{
      .load_file = load_record, .save_file = save_record, .load_stream = nullptr, .save_stream = nullptr};
  StringMap records{};
  ASSERT_EQ(smap_init(records, 0, 16, &funcs), 0);
  const std::uint32_t a[4] = {0x10, 16, 5000, 1200};
  const std::uint32_t b[4] = {0x40, 0xFFFFFFFF, 0, 7};
  ASSERT_EQ(smap_insert(records, "MUSIC.WAV", b), 0);
  ASSERT_EQ(smap_insert(records, "_FIRST", a), 0);
  // The empty key is allowed and sorts before every other key.
  ASSERT_EQ(smap_insert(records, "", a), 0);
  ASSERT_EQ(smap_insert(records, "no-data", nullptr), 0);
  // 255 bytes is the longest key one length byte can describe.
  ASSERT_EQ(smap_insert(records, std::string(255, 'z').c_str(), b), 0);

  StringMap dirs = make_map({".", "ART", "SOUND\\FX"});

  // Two images back to back, as in an archive's index.
  os::File* out = os::file_open(test_support::TempPrefix::win_path("index.bin"), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(smap_save(*out, dirs, 0), 0);
  EXPECT_EQ(smap_save(*out, records, 7), 0);
  ASSERT_EQ(os::file_close(out), 0);
  // dirs had three inserts, so capacity 6; its data size is 0, and the fourth header word is
  // written as 0.
  EXPECT_EQ(machine.read("index.bin").substr(0, 16), header(3, 6, 0).substr(0, 12) + be32(0));

  os::File* in = os::file_open(test_support::TempPrefix::win_path("index.bin"), "rb");
  ASSERT_NE(in, nullptr);
  StringMap dirs_back{};
  StringMap records_back{};
  ASSERT_EQ(smap_init(dirs_back, 0, 0, nullptr), 0);
  ASSERT_EQ(smap_init(records_back, 0, 0, &funcs), 0);
  EXPECT_EQ(smap_load(*in, dirs_back, 0), 0);
  EXPECT_EQ(smap_load(*in, records_back, 7), 0);
  // Each load must stop exactly at the end of its own image, leaving nothing after the second.
  EXPECT_EQ(os::file_getc(*in), -1);
  os::file_close(in);

  EXPECT_EQ(keys_of(dirs_back), keys_of(dirs));
  EXPECT_EQ(dirs_back.capacity, dirs.capacity);
  EXPECT_EQ(keys_of(records_back), keys_of(records));
  EXPECT_EQ(records_back.capacity, records.capacity);
  EXPECT_EQ(records_back.data_size, 16);
  // The entry inserted without data comes back as 16 zero bytes.
  for (int i = 0; i < records.count; ++i) {
    const void* original = records.entries[i].data;
    const std::uint32_t zero[4] = {};
    EXPECT_EQ(std::memcmp(records_back.entries[i].data, original != nullptr ? original : zero, 16), 0)
        << records.entries[i].key;
  }
  for (StringMap* map : {&records, &dirs, &dirs_back, &records_back})
    smap_free(*map);
}

TEST_F(StringMapImage, LoadAndSaveRefuseAnInvalidRecord) {
  machine.write("one.bin", header(1, 1, 0) + entry("a"));
  os::File* file = os::file_open(test_support::TempPrefix::win_path("one.bin"), "r+b");
  ASSERT_NE(file, nullptr);
  StringMap map{};
  // A zeroed record has no magic, so both calls fail before touching the file: the position stays
  // 0 and the bytes are unchanged.
  EXPECT_EQ(smap_load(*file, map, 0), -1);
  EXPECT_EQ(smap_save(*file, map, 0), -1);
  EXPECT_EQ(map.count, 0);
  EXPECT_EQ(os::file_tell(*file), 0);
  os::file_close(file);
  EXPECT_EQ(machine.read("one.bin"), header(1, 1, 0) + entry("a"));
}

TEST_F(StringMapImage, SaveRefusesKeysAnImageCannotHold) {
  // A 256-byte key does not fit the length byte, and a line feed is refused in keys; either one
  // fails the save before any byte is written, even though the valid key "fine" sorts first.
  for (const std::string& key : {std::string(256, 'k'), std::string("two\nlines")}) {
    StringMap map = make_map({"fine", key});
    os::File* out = os::file_open(test_support::TempPrefix::win_path("bad.bin"), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(smap_save(*out, map, 0), -1) << key.size();
    os::file_close(out);
    EXPECT_EQ(machine.read("bad.bin"), "") << key.size();
    smap_free(map);
  }
}

} // namespace
