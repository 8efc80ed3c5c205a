// The archive file system: up to 10 open databases, each an optional
// archive file (a packed directory tree, see archive_format.h) plus an
// optional patches path of plain files that take precedence over the
// members. One database is current; every name is resolved in it. Members
// are read-only; writing is possible only to plain files under the patches
// path. The stream operations are in archive_stream.h.
//
// Library convention: 0 or a handle on success, -1 (or null) on failure.
// Failures are silent and leave no partial state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/archive_format.h"
#include "foundation/memory_functions.h"
#include "foundation/string_map.h"
#include "os/path.h"

namespace os {
struct File;
}

inline constexpr int ARC_MAX_DATABASES = 10;
inline constexpr int ARC_MAX_STREAMS = 10;
// The entries an archive's indexes (its directory index and every member
// index) may reserve together, counted by their declared capacities: an
// index may reserve room beyond its count, within this and within
// SMAP_MAX_IMAGE_CAPACITY for each.
inline constexpr std::int64_t ARC_MAX_INDEX_CAPACITY = std::int64_t{1} << 22;
// Longest composed name (prefix + name) that can be found: a path less
// its NUL.
inline constexpr std::size_t ARC_MAX_NAME = os::MAX_PATH_LEN - 1;

// ArchiveFile flags, next to the storage type in bits 4-7.
inline constexpr std::uint32_t AFILE_BINARY = 0x01;
inline constexpr std::uint32_t AFILE_TEXT = 0x02;
inline constexpr std::uint32_t AFILE_PLAIN = 0x04;
inline constexpr std::uint32_t AFILE_MEMBER = 0x08;

// Memory functions of this layer (records, names, paths, member buffers).
// The archive layer duplicates texts where the others reallocate.
using ArcDuplicate = char* (*)(const char* text);

struct ArcAllocator {
  MemAllocateFn allocate;
  ArcDuplicate duplicate;
  MemReleaseFn release;
};

struct Archive;

// One open stream, in a slot of the database that was current when it was
// opened.
struct ArchiveFile {
  Archive* database;
  std::uint32_t flags;
  bool in_use;
  os::File* file;          // plain files
  std::uint32_t size;      // members: unpacked length
  std::uint32_t remaining; // members: bytes not yet read
  std::uint32_t start;     // stored and chunked: archive offset of the data
  std::uint32_t position;  // stored and chunked: archive offset where reading goes on
  std::uint8_t* buffer;    // LZSS: the whole member; chunked: one chunk
  std::uint8_t* read_ptr;  // next byte in buffer; chunked: buffer + ARC_CHUNK_SIZE = no chunk loaded
};

struct Archive {
  char* archive_name; // owned copy; null for a database without archive
  os::File* archive;  // open for binary reading for the database's life
  std::uint64_t archive_length;
  char* datafile_path; // ends with a backslash; ".\" by default
  char* patches_path;  // null (none), "" (current directory) or ends with a backslash
  StringMap directories;
  StringMap* members; // one member index per directory, in directory order
  int open_streams;
  std::array<ArchiveFile, ARC_MAX_STREAMS> streams;
};

// Takes a free slot and sets the paths; with an archive name, opens the file
// and loads its index. The first database opened while none is current
// becomes current. A handle 0..9, or -1.
int arc_open(const char* archive_name, const char* datafile_path, const char* patches_path);
int arc_select(int handle);
// The current database's handle, or -1.
int arc_current();
int arc_count();
// Ends the database's streams, closes the archive and frees everything.
int arc_close(int handle);
void arc_close_all();
// Installs this layer's memory functions; a null argument installs the
// standard ones. Ignored once the layer has allocated anything.
void arc_set_allocator(MemAllocateFn allocate, ArcDuplicate duplicate, MemReleaseFn release);

// Looks a name ("ART\X.PCX", ".\ART\X.PCX", "X.PCX") up in the current
// database's index; names are matched without regard to ASCII case.
int arc_find_member(const char* name, MemberEntry& entry);

// Opens a stream: a plain file under the patches path first, else a member.
// Mode characters: "r" reads, "w", "a" or "+" write (the last one counts),
// "b" binary, otherwise text. A name starting with "@" is used as it stands,
// without either prefix.
ArchiveFile* afile_open(const char* name, const char* mode);
int afile_close(ArchiveFile* stream);

// Reads a whole plain file or member into `dest`, which must hold its size.
// Fails when the data cannot be read completely.
int arc_read_whole(const char* name, void* dest);

// The database record behind a handle, or null (for tools and tests).
const Archive* arc_database(int handle);
