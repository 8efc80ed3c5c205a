// The sorted string map: an array of unique string keys kept in ascending
// order under smap_compare (ASCII case folded), each key with an optional data
// block whose size is fixed per map. It holds the settings (sections and
// their keys) and the archive index, which is stored on disk as a sequence of
// map file images (smap_load reads one, smap_save writes one).
//
// All operations return 0 on success and -1 on failure unless noted. A map
// whose magic is not SMAP_MAGIC is invalid: every operation on it fails with
// -1 and touches nothing. Keys and data blocks are separate allocations made
// through the functions installed by smap_set_allocator.
//
// File image (all integers big-endian, 32 bits):
//   count, capacity, data_size, reserved (written 0, ignored when read),
//   then count entries: one byte key length L (0..255), L key bytes without
//   terminator (no line feed allowed), then data_size bytes of data (or what
//   the data functions read and write).
// Entries are stored in map order; a loaded image is not re-sorted.
#pragma once

#include "foundation/memory_functions.h"
#include <cstddef>
#include <cstdint>

namespace os {
struct File;
}
struct ArchiveFile;

inline constexpr std::uint32_t SMAP_MAGIC = 0xFEBAFEBAu;
// Longest key a file image can hold (its length is one byte).
inline constexpr int SMAP_MAX_IMAGE_KEY = 255;
// The largest capacity a file image may declare. An image may reserve room
// beyond its entries, and smap_load allocates all of it at once; this
// bounds that one allocation (16 MiB of entries on a 64-bit host) whatever
// the size of the file the image came from.
inline constexpr int SMAP_MAX_IMAGE_CAPACITY = 1 << 20;

struct StringMapEntry {
  char* key;  // owned, NUL-terminated
  void* data; // owned block of data_size bytes, or null
};

// Optional functions that read or write one entry's data block in a file
// image, given the block, the map's data_size and the caller's flags. They
// return 0 on success. Null means the block is read or written as
// data_size raw bytes.
using SmapLoadFile = int (*)(os::File& file, void* data, int data_size, int flags);
using SmapSaveFile = int (*)(os::File& file, const void* data, int data_size, int flags);
using SmapLoadStream = int (*)(ArchiveFile& stream, void* data, int data_size, int flags);
using SmapSaveStream = int (*)(ArchiveFile& stream, const void* data, int data_size, int flags);

struct StringMapIo {
  SmapLoadFile load_file;
  SmapSaveFile save_file;
  SmapLoadStream load_stream;
  SmapSaveStream save_stream;
};

// May itself be the data block of another map's entry (copied by value).
struct StringMap {
  std::uint32_t magic;
  std::int32_t count;     // entries in use
  std::int32_t capacity;  // entries allocated
  std::int32_t data_size; // bytes per data block; 0: entries carry no data
  StringMapIo funcs;
  StringMapEntry* entries; // entries[0..count) sorted; null while capacity is 0
};

// Memory functions of every map. The reallocate function is only ever given
// a block it returned before (never null), and never a size of 0.

// Installs the memory functions; if any of them is null, the standard heap
// functions are installed instead.
void smap_set_allocator(MemAllocateFn allocate, MemReallocateFn reallocate, MemReleaseFn release);

// Order of keys: bytes compared after folding 'A'-'Z' to 'a'-'z' only, as
// unsigned values; a prefix sorts first. <0, 0 or >0, like strcmp.
int smap_compare(const char* a, const char* b);

// Empty map with room for capacity entries (none allocated for 0); funcs is
// copied, or cleared when null. Fails, leaving the map invalid, when the
// allocation fails or capacity or data_size is negative.
int smap_init(StringMap& map, int capacity, int data_size, const StringMapIo* funcs);
// Reallocates the entry array; fails when new_capacity < count.
int smap_resize(StringMap& map, int new_capacity);
// Frees every key, data block and the entry array, then clears the whole
// record, magic included.
int smap_free(StringMap& map);

// Index of the key, or -1.
int smap_search(const StringMap& map, const char* key);
// 0 with the key's index when found; -1 with the index where the key would
// be inserted when not (index is only written when the map is valid and key
// is not null).
int smap_find(const StringMap& map, const char* key, int& index);
// Adds a copy of key and, when data is given and data_size > 0, a copy of
// data_size bytes of data (else a null data block). Fails when the key is
// present; a full map grows to 2 * capacity + 2 entries.
int smap_insert(StringMap& map, const char* key, const void* data);
// Removes the key and its data; the capacity stays.
int smap_delete(StringMap& map, const char* key);

// Replaces the contents of the (initialised) map with one file image read
// from the file's position; its data_size comes from the image, its funcs
// stay, and flags go to funcs.load_file. A header with a negative count or
// data_size, with more entries than capacity, or with a capacity above
// SMAP_MAX_IMAGE_CAPACITY is refused. On any failure
// the map stays valid and holds the complete entries read before it; the
// caller frees it.
int smap_load(os::File& file, StringMap& map, int flags);
// Writes the map as one file image at the file's position, so that smap_load
// reads it back unchanged; entries without a data block are written as zero
// bytes. Fails, before writing anything, when a key is longer than
// SMAP_MAX_IMAGE_KEY or holds a line feed; fails when a write fails.
int smap_save(os::File& file, const StringMap& map, int flags);
