/*
 * Implements the sorted string map: entries live in one array kept in key order, and smap_find's
 * binary search gives smap_insert and smap_delete the slot where they shift the tail with memmove.
 * Every key, data block and the array itself go through the file-wide g_memory record, and each
 * release uses whatever functions are installed at the moment of the call. smap_load and smap_save
 * read and write one file image, with load_entry and the map's optional data functions handling
 * each entry. The magic word gates every public call; only smap_init sets it, and smap_free clears
 * it.
 */
#include "foundation/string_map.h"

#include "foundation/archive_format.h"
#include "os/ascii.h"
#include "os/file.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Starts as the C heap; smap_set_allocator replaces it only as a whole.
MemoryFunctions g_memory = HEAP_MEMORY;

bool valid(const StringMap& map) {
  return map.magic == SMAP_MAGIC;
}

// Folded to unsigned char so that bytes above 127 compare as 128..255 rather than as negative
// values.
unsigned char fold(char c) {
  return static_cast<unsigned char>(os::ascii_lower(c));
}

// The entry array for capacity entries, or null (also for a size that does
// not fit in memory).
StringMapEntry* allocate_entries(int capacity) {
  const auto n = static_cast<std::size_t>(capacity);
  // Guards the multiplication below, which could otherwise wrap to a small size for a huge
  // capacity.
  if (n > SIZE_MAX / sizeof(StringMapEntry))
    return nullptr;
  return static_cast<StringMapEntry*>(g_memory.allocate(n * sizeof(StringMapEntry)));
}

char* copy_key(const char* key, std::size_t length) {
  // The caller passes the length it already knows; a length of 0 yields a one-byte empty string.
  auto* copy = static_cast<char*>(g_memory.allocate(length + 1));
  if (copy == nullptr)
    return nullptr;
  std::memcpy(copy, key, length);
  copy[length] = '\0';
  return copy;
}

void release_entry(StringMapEntry& entry) {
  if (entry.key != nullptr)
    g_memory.release(entry.key);
  if (entry.data != nullptr)
    g_memory.release(entry.data);
  // Clearing the entry leaves null pointers, so releasing the same entry again does nothing.
  entry = {};
}

void release_contents(StringMap& map) {
  // Only entries [0, count) own memory; slots beyond count are never read.
  for (int i = 0; i < map.count; ++i)
    release_entry(map.entries[i]);
  if (map.entries != nullptr)
    g_memory.release(map.entries);
  // Leaves the map valid but empty; magic, data_size and funcs are untouched.
  map.entries = nullptr;
  map.count = 0;
  map.capacity = 0;
}

// Reads entry `index` of an image into a complete entry, or releases what
// it took and fails.
int load_entry(os::File& file, StringMap& map, int flags, StringMapEntry& entry) {
  // The length byte is 0..255; a negative result means the file ended before the entry.
  const int length = os::file_getc(file);
  if (length < 0)
    return -1;
  entry.key = static_cast<char*>(g_memory.allocate(static_cast<std::size_t>(length) + 1));
  if (entry.key == nullptr)
    return -1;
  // The key is exactly `length` bytes; a short read means the image ends
  // inside it. A line feed cannot be part of a key: the image is damaged.
  const auto got = os::file_read(entry.key, 1, static_cast<std::size_t>(length), file);
  entry.key[length] = '\0';
  if (got != static_cast<std::size_t>(length) || std::memchr(entry.key, '\n', got) != nullptr) {
    release_entry(entry);
    return -1;
  }
  // With data_size 0 the entries carry no block, so nothing follows the key in the image.
  if (map.data_size > 0) {
    entry.data = g_memory.allocate(static_cast<std::size_t>(map.data_size));
    if (entry.data == nullptr) {
      release_entry(entry);
      return -1;
    }
    // A raw read asks for one item of data_size bytes, so a partial block counts as a failure.
    const bool ok = map.funcs.load_file != nullptr
                        ? map.funcs.load_file(file, entry.data, map.data_size, flags) == 0
                        : os::file_read(entry.data, static_cast<std::size_t>(map.data_size), 1, file) == 1;
    if (!ok) {
      release_entry(entry);
      return -1;
    }
  }
  return 0;
}

} // namespace

void smap_set_allocator(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn release) {
  // The three work together: a set with one missing is not used at all.
  const bool complete = allocate != nullptr && reallocate != nullptr && release != nullptr;
  g_memory = complete ? MemoryFunctions{.allocate = allocate, .reallocate = reallocate, .release = release}
                      : HEAP_MEMORY;
}

int smap_compare(const char* a, const char* b) {
  // Example: "Abc" against "abd" differs at the third byte and returns 'c' - 'd' = -1; "ab"
  // against "abc" stops at a's terminator and returns 0 - 'c'.
  for (;; ++a, ++b) {
    const unsigned char x = fold(*a);
    const unsigned char y = fold(*b);
    // x equals y whenever x is 0 here, so reaching both terminators together returns 0.
    if (x != y || x == 0)
      return static_cast<int>(x) - static_cast<int>(y);
  }
}

int smap_init(StringMap& map, int capacity, int data_size, const StringMapIo* funcs) {
  // Magic is cleared first, so every early return leaves the map invalid even though the other
  // fields hold the requested values.
  map.magic = 0;
  map.count = 0;
  map.capacity = capacity;
  map.data_size = data_size;
  map.funcs = funcs != nullptr ? *funcs : StringMapIo{};
  map.entries = nullptr;
  if (capacity < 0 || data_size < 0)
    return -1;
  // A capacity of 0 allocates nothing, matching the rule that entries is null while capacity is 0.
  if (capacity > 0) {
    map.entries = allocate_entries(capacity);
    if (map.entries == nullptr)
      return -1;
  }
  map.magic = SMAP_MAGIC;
  return 0;
}

int smap_resize(StringMap& map, int new_capacity) {
  // Shrinking below count would drop owned keys, so it is refused.
  if (!valid(map) || new_capacity < map.count)
    return -1;
  // Only reachable with count 0; freeing here keeps reallocate from ever being given a size of 0.
  if (new_capacity == 0) {
    if (map.entries != nullptr)
      g_memory.release(map.entries);
    map.entries = nullptr;
  } else if (map.entries == nullptr) {
    map.entries = allocate_entries(new_capacity);
    if (map.entries == nullptr)
      return -1;
  } else {
    const auto n = static_cast<std::size_t>(new_capacity);
    if (n > SIZE_MAX / sizeof(StringMapEntry))
      return -1;
    // On failure the old array stays owned by the map, unchanged.
    auto* grown = static_cast<StringMapEntry*>(g_memory.reallocate(map.entries, n * sizeof(StringMapEntry)));
    if (grown == nullptr)
      return -1;
    map.entries = grown;
  }
  map.capacity = new_capacity;
  return 0;
}

int smap_free(StringMap& map) {
  if (!valid(map))
    return -1;
  release_contents(map);
  // Clearing magic makes any later call, including a second smap_free, fail instead of freeing
  // again.
  map = StringMap{};
  return 0;
}

int smap_find(const StringMap& map, const char* key, int& index) {
  if (!valid(map) || key == nullptr)
    return -1;
  int lo = 0;
  int hi = map.count - 1;
  int mid = 0;
  int r = 0;
  // Example with keys "a", "c": searching "b" tries mid 0 (r > 0, lo = 1), then mid 1 (r < 0, hi =
  // 0) and stops; searching "d" ends at mid 1 with r > 0.
  while (hi >= lo) {
    mid = lo + (hi - lo) / 2;
    r = smap_compare(key, map.entries[mid].key);
    if (r < 0) {
      hi = mid - 1;
    } else if (r > 0) {
      lo = mid + 1;
    } else {
      index = mid;
      return 0;
    }
  }
  // The last probe sits next to the gap: the key goes before it when smaller and after it when
  // larger, so "b" yields 1, "d" yields 2, and an empty map yields 0.
  index = (map.count == 0 || r < 0) ? mid : mid + 1;
  return -1;
}

int smap_search(const StringMap& map, const char* key) {
  int index = 0;
  return smap_find(map, key, index) == 0 ? index : -1;
}

int smap_insert(StringMap& map, const char* key, const void* data) {
  int index = 0;
  // A duplicate key fails here, before anything is allocated.
  if (!valid(map) || key == nullptr || smap_find(map, key, index) == 0)
    return -1;
  // Copies are made before the array grows, so that a failure leaves the
  // map exactly as it was.
  char* key_copy = copy_key(key, std::strlen(key));
  if (key_copy == nullptr)
    return -1;
  void* data_copy = nullptr;
  if (data != nullptr && map.data_size > 0) {
    data_copy = g_memory.allocate(static_cast<std::size_t>(map.data_size));
    if (data_copy == nullptr) {
      g_memory.release(key_copy);
      return -1;
    }
    std::memcpy(data_copy, data, static_cast<std::size_t>(map.data_size));
  }
  // Growth doubles plus two, so capacity 0 becomes 2, then 6, then 14; the fits test keeps 2 *
  // capacity + 2 within INT_MAX.
  if (map.count == map.capacity) {
    const bool fits = map.capacity <= (INT_MAX - 2) / 2;
    if (!fits || smap_resize(map, 2 * map.capacity + 2) != 0) {
      g_memory.release(key_copy);
      if (data_copy != nullptr)
        g_memory.release(data_copy);
      return -1;
    }
  }
  // Shifts entries [index, count) up one slot; when index equals count, zero bytes move.
  std::memmove(&map.entries[index + 1], &map.entries[index],
               static_cast<std::size_t>(map.count - index) * sizeof(StringMapEntry));
  map.entries[index] = StringMapEntry{key_copy, data_copy};
  ++map.count;
  return 0;
}

int smap_delete(StringMap& map, const char* key) {
  int index = 0;
  // A null key also fails here, because smap_find refuses it.
  if (!valid(map) || smap_find(map, key, index) != 0)
    return -1;
  // Releasing before the shift keeps the pointers reachable; afterwards the slot at the old count
  // - 1 lies outside count and is never released.
  release_entry(map.entries[index]);
  std::memmove(&map.entries[index], &map.entries[index + 1],
               static_cast<std::size_t>(map.count - index - 1) * sizeof(StringMapEntry));
  --map.count;
  return 0;
}

int smap_load(os::File& file, StringMap& map, int flags) {
  if (!valid(map))
    return -1;
  // Old contents go first, so from here any failure leaves a valid map that is empty or partly
  // filled.
  release_contents(map);

  MapImageHeaderBytes bytes{};
  if (os::file_read(bytes.data(), 1, bytes.size(), file) != bytes.size())
    return -1;
  // The loop below writes entries[0..count), so it depends on this check refusing negative values
  // and a count above capacity.
  const MapImageHeader header = map_image_header_parse(bytes);
  if (!map_image_header_valid(header))
    return -1;
  const std::int32_t count = header.count;
  const std::int32_t capacity = header.capacity;
  const std::int32_t data_size = header.data_size;
  // Bounds the single allocation below, whatever the file claims.
  if (capacity > SMAP_MAX_IMAGE_CAPACITY)
    return -1;
  map.data_size = data_size;
  // A capacity of 0 leaves entries null, as smap_init would.
  if (capacity <= 0)
    return 0;

  map.entries = allocate_entries(capacity);
  if (map.entries == nullptr)
    return -1;
  // Capacity changes only after the allocation succeeds, so a failure leaves capacity 0 with a
  // null array.
  map.capacity = capacity;
  for (int i = 0; i < count; ++i) {
    StringMapEntry entry{};
    if (load_entry(file, map, flags, entry) != 0)
      return -1;
    map.entries[i] = entry;
    // Count grows with each complete entry, so after a failed entry the caller's smap_free
    // releases exactly the entries that were read.
    map.count = i + 1;
  }
  return 0;
}

int smap_save(os::File& file, const StringMap& map, int flags) {
  // A count outside 0..capacity would send the loops below past the array, so the record is
  // checked first.
  if (!valid(map) || map.count < 0 || map.count > map.capacity || map.data_size < 0)
    return -1;
  for (int i = 0; i < map.count; ++i) {
    const char* key = map.entries[i].key;
    // Every key is checked before the header is written, so a bad key fails with the file
    // untouched; the check also guarantees that the length fits the one-byte field below.
    if (std::strlen(key) > static_cast<std::size_t>(SMAP_MAX_IMAGE_KEY) || std::strchr(key, '\n') != nullptr)
      return -1;
  }

  const MapImageHeaderBytes header =
      map_image_header_bytes({.count = map.count, .capacity = map.capacity, .data_size = map.data_size});
  if (os::file_write(header.data(), 1, header.size(), file) != header.size())
    return -1;

  const auto block_size = static_cast<std::size_t>(map.data_size);
  void* zeros = nullptr; // written for entries that carry no data block
  int result = 0;
  for (int i = 0; i < map.count && result == 0; ++i) {
    const StringMapEntry& entry = map.entries[i];
    const std::size_t length = std::strlen(entry.key);
    const auto length_byte = static_cast<unsigned char>(length);
    if (os::file_write(&length_byte, 1, 1, file) != 1 ||
        os::file_write(entry.key, 1, length, file) != length) {
      result = -1;
      break;
    }
    if (block_size == 0)
      continue;
    const void* block = entry.data;
    if (block == nullptr) {
      // Allocated once, on the first entry without data, and reused for every later one.
      if (zeros == nullptr) {
        zeros = g_memory.allocate(block_size);
        if (zeros == nullptr) {
          result = -1;
          break;
        }
        std::memset(zeros, 0, block_size);
      }
      block = zeros;
    }
    const bool ok = map.funcs.save_file != nullptr
                        ? map.funcs.save_file(file, block, map.data_size, flags) == 0
                        : os::file_write(block, block_size, 1, file) == 1;
    // A failure stops the loop through result, while zeros is still released below.
    if (!ok)
      result = -1;
  }
  if (zeros != nullptr)
    g_memory.release(zeros);
  return result;
}
