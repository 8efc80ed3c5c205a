/*
 * Keeps up to ARC_MAX_DATABASES open archive databases in a global table, one of them current, and
 * every lookup, open and whole-file read goes through the current one. Opening measures the
 * archive file and loads its directory index and then one member index per directory, checking
 * each index image's header against the bytes left in the file and against one capacity budget for
 * the whole archive. A name is looked for first as a plain file under the patches path, then as an
 * upper-cased member under the datafile path. Members may be stored, LZSS-packed or chunked. All
 * memory goes through allocator functions that cannot be replaced once anything has been
 * allocated.
 */
#include "foundation/archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/lzss.h"
#include "os/ascii.h"
#include "os/file.h"

namespace {

// Copies the terminator too; a null result from malloc is passed on, and callers treat it as
// failure.
char* heap_duplicate(const char* text) {
  const std::size_t length = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(length));
  if (copy != nullptr)
    std::memcpy(copy, text, length);
  return copy;
}
// The table arc_set_allocator falls back to when any of the functions it is given is null.
constexpr ArcAllocator HEAP_ARCHIVE_MEMORY{
    .allocate = heap_allocate, .duplicate = heap_duplicate, .release = heap_release};
ArcAllocator g_memory = HEAP_ARCHIVE_MEMORY;
// Set by allocate and duplicate but not by release, so every block is released by the same
// functions that allocated it.
bool g_allocated = false; // once true, the memory functions stay

// A handle is an index into this table; a null slot is free.
std::array<Archive*, ARC_MAX_DATABASES> g_databases{};
// -1 means no database is current. arc_open makes the first database current when none is, and
// arc_close resets this when it closes the current one.
int g_current = -1;

// A request for zero bytes, such as the member maps for a directory index with count 0, becomes
// one byte so that it is not mistaken for a failure.
void* allocate(std::size_t size) {
  g_allocated = true;
  return g_memory.allocate(size == 0 ? 1 : size);
}
char* duplicate(const char* text) {
  g_allocated = true;
  return g_memory.duplicate(text);
}
void release(void* block) {
  if (block != nullptr)
    g_memory.release(block);
}

// Copies `text` with a backslash appended when it does not end with one.
char* copy_with_backslash(const char* text) {
  // For "data" (length 4), six bytes are allocated: "data", the backslash and the terminator.
  const std::size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\\')
    return duplicate(text);
  auto* copy = static_cast<char*>(allocate(length + 2));
  if (copy != nullptr) {
    std::memcpy(copy, text, length);
    copy[length] = '\\';
    copy[length + 1] = '\0';
  }
  return copy;
}

// Bytes 00 00 01 02 give 258.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Member index data blocks: a MemberEntry as four big-endian integers.
int load_member_entry(os::File& file, void* data, int data_size, int) {
  // A member entry is exactly four 32-bit fields, 16 bytes, both on disk and in memory.
  static_assert(sizeof(MemberEntry) == ARC_ENTRY_SIZE);
  if (data_size != ARC_ENTRY_SIZE)
    return -1;
  // The raw bytes are converted field by field, so the result does not depend on the host's byte
  // order.
  std::uint8_t raw[ARC_ENTRY_SIZE];
  if (os::file_read(raw, 1, sizeof raw, file) != sizeof raw)
    return -1;
  const MemberEntry entry{be32(raw), be32(raw + 4), be32(raw + 8), be32(raw + 12)};
  std::memcpy(data, &entry, sizeof entry);
  return 0;
}

// Checks a map image's header against what is left of the file before the
// map allocates for it: its entries must fit in the file. Its capacity may
// reserve room beyond them (an index image made with room to grow); what
// bounds that is what the archive's indexes may allocate together,
// `capacity_left` entries, which the image's capacity is taken from.
// `entry_size` is the data size the image must have, or -1 for any.
bool image_header_plausible(os::File& file, std::uint64_t file_length, int entry_size,
                            std::int64_t& capacity_left) {
  // Reads the header and seeks back to where it started, so that smap_load reads the same header
  // again.
  const long at = os::file_tell(file);
  MapImageHeaderBytes bytes{};
  if (at < 0 || os::file_read(bytes.data(), 1, bytes.size(), file) != bytes.size())
    return false;
  if (os::file_seek(file, at, os::SeekFrom::begin) != 0)
    return false;
  const MapImageHeader header = map_image_header_parse(bytes);
  if (!map_image_header_valid(header))
    return false;
  const std::int32_t count = header.count;
  const std::int32_t capacity = header.capacity;
  const std::int32_t data_size = header.data_size;
  if (entry_size >= 0 && count > 0 && data_size != entry_size)
    return false;
  // The bytes after the header; the min keeps this at zero rather than wrapping when the header
  // would end past the file.
  const std::uint64_t left = file_length - std::min<std::uint64_t>(file_length, at + MAP_IMAGE_HEADER_SIZE);
  // Each entry is counted as at least one byte plus data_size: 1000 entries of 16 bytes need 17000
  // bytes left.
  if (static_cast<std::uint64_t>(count) * (1 + static_cast<std::uint64_t>(data_size)) > left)
    return false;
  // A capacity of zero or less reserves nothing, and the budget is left untouched.
  if (capacity <= 0)
    return true;
  if (capacity > SMAP_MAX_IMAGE_CAPACITY || capacity > capacity_left)
    return false;
  // The budget is shared by the directory index and every member index of one archive.
  capacity_left -= capacity;
  return true;
}

// The member maps are freed first because their count is read from the directory map, which is
// freed last.
void free_indexes(Archive& db) {
  if (db.members != nullptr) {
    for (int i = 0; i < db.directories.count; ++i)
      smap_free(db.members[i]);
    release(db.members);
    db.members = nullptr;
  }
  smap_free(db.directories);
}

int load_index(Archive& db) {
  // Reads the directory index and then each member index in turn from the file's current position,
  // which open_archive_file has set to the start.
  os::File& file = *db.archive;
  if (smap_init(db.directories, 0, 0, nullptr) != 0)
    return -1;
  // One budget per archive, taken from by each index whose image reserves capacity.
  std::int64_t capacity_left = ARC_MAX_INDEX_CAPACITY;
  if (!image_header_plausible(file, db.archive_length, -1, capacity_left) ||
      smap_load(file, db.directories, 0) != 0) {
    smap_free(db.directories);
    return -1;
  }
  // There is one member map for each directory.
  const auto count = static_cast<std::size_t>(db.directories.count);
  db.members = static_cast<StringMap*>(allocate(count * sizeof(StringMap)));
  if (db.members == nullptr) {
    smap_free(db.directories);
    return -1;
  }
  // Zeroed before the loop because free_indexes frees all count maps, even when the loop stops
  // partway.
  std::memset(static_cast<void*>(db.members), 0, count * sizeof(StringMap));
  // Only loading from a file is given: it turns each member's data block into a MemberEntry.
  const StringMapIo io{
      .load_file = load_member_entry, .save_file = nullptr, .load_stream = nullptr, .save_stream = nullptr};
  for (std::size_t i = 0; i < count; ++i) {
    if (smap_init(db.members[i], 0, ARC_ENTRY_SIZE, &io) != 0 ||
        !image_header_plausible(file, db.archive_length, ARC_ENTRY_SIZE, capacity_left) ||
        smap_load(file, db.members[i], 0) != 0) {
      free_indexes(db);
      return -1;
    }
  }
  return 0;
}

// Also takes a database that arc_open filled only partly. The destructor is called by hand because
// the object was built with placement new in memory from allocate.
void destroy(Archive* db) {
  if (db == nullptr)
    return;
  free_indexes(*db);
  if (db->archive != nullptr)
    os::file_close(db->archive);
  release(db->archive_name);
  release(db->datafile_path);
  release(db->patches_path);
  db->~Archive();
  release(db);
}

// The length is found by seeking to the end; the seek back to the start is needed because
// load_index reads from the current position.
bool open_archive_file(Archive& db, const char* name) {
  db.archive_name = duplicate(name);
  if (db.archive_name == nullptr)
    return false;
  db.archive = os::file_open(name, "rb");
  if (db.archive == nullptr)
    return false;
  if (os::file_seek(*db.archive, 0, os::SeekFrom::end) != 0)
    return false;
  const long length = os::file_tell(*db.archive);
  if (length < 0 || os::file_seek(*db.archive, 0, os::SeekFrom::begin) != 0)
    return false;
  // Every later bounds check on the indexes and members is made against this length.
  db.archive_length = static_cast<std::uint64_t>(length);
  return load_index(db) == 0;
}

bool set_datafile_path(Archive& db, const char* path) {
  // Null or empty becomes ".\\". One leading backslash is dropped, so "\\data" becomes "data\\".
  if (path == nullptr || *path == '\0') {
    db.datafile_path = duplicate(".\\");
  } else {
    db.datafile_path = copy_with_backslash(path[0] == '\\' ? path + 1 : path);
  }
  return db.datafile_path != nullptr;
}

bool set_patches_path(Archive& db, const char* path) {
  // A null path leaves patches_path null, which turns off plain-file lookup. An empty one gives an
  // empty prefix.
  if (path == nullptr)
    return true;
  db.patches_path = *path == '\0' ? duplicate("") : copy_with_backslash(path);
  return db.patches_path != nullptr;
}

Archive* current_database() {
  return g_current >= 0 ? g_databases[static_cast<std::size_t>(g_current)] : nullptr;
}

ArchiveFile* free_stream(Archive& db) {
  // A free slot is only offered while fewer than ARC_MAX_STREAMS streams are open.
  if (db.open_streams >= ARC_MAX_STREAMS)
    return nullptr;
  for (ArchiveFile& f : db.streams) {
    if (!f.in_use)
      return &f;
  }
  return nullptr;
}

// The last of 'r' or 'w', 'a', '+' decides writing, so "r+" writes and "rb" does not. Without any
// of them the mode is refused (0). 'b' picks binary, otherwise text.
std::uint32_t parse_mode(const char* mode, bool& writing) {
  bool any = false;
  bool binary = false;
  for (const char* c = mode; *c != '\0'; ++c) {
    switch (*c) {
    case 'r':
      writing = false;
      any = true;
      break;
    case 'w':
    case 'a':
    case '+':
      writing = true;
      any = true;
      break;
    case 'b':
      binary = true;
      break;
    default:
      break;
    }
  }
  if (!any)
    return 0;
  return binary ? AFILE_BINARY : AFILE_TEXT;
}

// Where a name is looked for, once the mode is known.
struct Resolved {
  std::uint32_t mode_bit = 0;
  bool writing = false;
  std::string plain;  // plain-file candidate; empty when there is none
  std::string member; // archive candidate, upper case
  bool too_long = false;
};

// A name starting with '@' is taken as it stands, without either path prefix. A candidate longer
// than ARC_MAX_NAME is left empty, so it is never tried.
bool resolve(const Archive& db, const char* name, const char* mode, Resolved& out) {
  out.mode_bit = parse_mode(mode, out.writing);
  if (out.mode_bit == 0)
    return false;
  std::string plain;
  std::string member;
  if (name[0] == '@') {
    plain = name + 1;
    member = name + 1;
  } else {
    if (db.patches_path != nullptr)
      plain = std::string(db.patches_path) + name;
    member = std::string(db.datafile_path) + name;
  }
  // Even a '@' name gets no plain candidate while patches_path is null.
  if (db.patches_path != nullptr && plain.size() <= ARC_MAX_NAME)
    out.plain = std::move(plain);
  if (member.size() <= ARC_MAX_NAME) {
    for (char& c : member)
      c = os::ascii_upper(c);
    out.member = std::move(member);
  }
  return true;
}

// Looks the resolved member up and checks its entry against the file, so
// that no later read goes past the archive's end.
bool find_checked_member(const Archive& db, const std::string& member, MemberEntry& entry) {
  if (db.archive == nullptr || member.empty() || arc_find_member(member.c_str(), entry) != 0)
    return false;
  const std::uint64_t length = db.archive_length;
  // An offset past the end is refused before the subtraction below, which would otherwise wrap.
  if (entry.offset > length)
    return false;
  const std::uint64_t left = length - entry.offset;
  switch (arc_storage_type(entry)) {
  case ARC_TYPE_LZSS:
    // The packed bytes must fit in the file, and the stated size must not exceed what that many
    // packed bytes can unpack to.
    return entry.packed_size <= left && entry.size <= arc_lzss_max_output(entry.packed_size);
  case ARC_TYPE_STORED:
    return entry.size <= left;
  case ARC_TYPE_CHUNKED:
    return true; // every chunk is checked as it is read
  default:
    return false;
  }
}

// A plain stream owns its file handle and a member stream its buffer; a stored member's buffer is
// null. Resetting to a default ArchiveFile marks the slot free.
void close_stream(ArchiveFile& f) {
  if (f.flags & AFILE_PLAIN) {
    if (f.file != nullptr)
      os::file_close(f.file);
  } else {
    release(f.buffer);
  }
  Archive* db = f.database;
  f = ArchiveFile{};
  if (db != nullptr && db->open_streams > 0)
    --db->open_streams;
}

// Reads `count` bytes at the archive file's position; false on a short read.
bool read_exact(os::File& file, void* dest, std::size_t count) {
  return os::file_read(dest, 1, count, file) == count;
}

} // namespace

// Does nothing once anything has been allocated. Any null argument restores the heap functions.
void arc_set_allocator(MemAllocateFn allocate_fn, ArcDuplicate duplicate_fn, MemReleaseFn release_fn) {
  if (g_allocated)
    return;
  if (allocate_fn == nullptr || duplicate_fn == nullptr || release_fn == nullptr)
    g_memory = HEAP_ARCHIVE_MEMORY;
  else
    g_memory = {.allocate = allocate_fn, .duplicate = duplicate_fn, .release = release_fn};
}

int arc_open(const char* archive_name, const char* datafile_path, const char* patches_path) {
  // The handle returned is the index of the first free slot.
  const auto slot = std::find(g_databases.begin(), g_databases.end(), nullptr);
  if (slot == g_databases.end())
    return -1;
  void* memory = allocate(sizeof(Archive));
  if (memory == nullptr)
    return -1;
  Archive* db = new (memory) Archive{};
  // A null archive_name gives a database without an archive, which can serve only plain files.
  const bool ok = (archive_name == nullptr || open_archive_file(*db, archive_name)) &&
                  set_datafile_path(*db, datafile_path) && set_patches_path(*db, patches_path);
  if (!ok) {
    destroy(db);
    return -1;
  }
  *slot = db;
  const int handle = static_cast<int>(slot - g_databases.begin());
  if (g_current < 0)
    g_current = handle;
  return handle;
}

int arc_select(int handle) {
  if (arc_database(handle) == nullptr)
    return -1;
  g_current = handle;
  return 0;
}

int arc_current() {
  return g_current;
}

int arc_count() {
  return static_cast<int>(
      std::count_if(g_databases.begin(), g_databases.end(), [](Archive* a) { return a; }));
}

const Archive* arc_database(int handle) {
  if (handle < 0 || handle >= ARC_MAX_DATABASES)
    return nullptr;
  return g_databases[static_cast<std::size_t>(handle)];
}

// Open streams are closed first, so their buffers and files are released before the database
// itself is.
int arc_close(int handle) {
  if (arc_database(handle) == nullptr)
    return -1;
  Archive* db = g_databases[static_cast<std::size_t>(handle)];
  for (ArchiveFile& f : db->streams) {
    if (f.in_use)
      close_stream(f);
  }
  destroy(db);
  g_databases[static_cast<std::size_t>(handle)] = nullptr;
  if (g_current == handle)
    g_current = -1;
  return 0;
}

void arc_close_all() {
  for (int i = 0; i < ARC_MAX_DATABASES; ++i)
    arc_close(i);
}

// Splits the name at its last backslash into a directory and a member. ".\\DATA\\X.BIN" loses its
// leading ".\\" and looks up "X.BIN" in directory "DATA". A name with no backslash is looked up in
// directory 0.
int arc_find_member(const char* name, MemberEntry& entry) {
  const Archive* db = current_database();
  if (db == nullptr || db->archive == nullptr || name == nullptr)
    return -1;
  if (name[0] == '.') {
    ++name;
    if (name[0] == '\\')
      ++name;
  }
  const std::size_t length = std::strlen(name);
  if (length > ARC_MAX_NAME)
    return -1;
  char copy[ARC_MAX_NAME + 1];
  std::memcpy(copy, name, length + 1);
  int directory = 0;
  const char* member = copy;
  if (char* split = std::strrchr(copy, '\\')) {
    *split = '\0';
    directory = smap_search(db->directories, copy);
    member = split + 1;
  }
  // A directory that was not found, or that lies outside the member maps, is refused.
  if (directory < 0 || directory >= db->directories.count)
    return -1;
  const StringMap& members = db->members[directory];
  const int index = smap_search(members, member);
  // An entry that carries no data block is treated as not found.
  if (index < 0 || members.entries[index].data == nullptr)
    return -1;
  std::memcpy(&entry, members.entries[index].data, sizeof entry);
  return 0;
}

// Tries the plain candidate first, so a file under the patches path takes the place of a member
// with the same name. Writing is only ever to plain files.
ArchiveFile* afile_open(const char* name, const char* mode) {
  Archive* db = current_database();
  if (db == nullptr || name == nullptr || mode == nullptr)
    return nullptr;
  ArchiveFile* f = free_stream(*db);
  Resolved where;
  if (f == nullptr || !resolve(*db, name, mode, where))
    return nullptr;

  if (!where.plain.empty()) {
    if (os::File* plain = os::file_open(where.plain, mode)) {
      *f = ArchiveFile{};
      f->database = db;
      f->flags = where.mode_bit | AFILE_PLAIN;
      f->in_use = true;
      f->file = plain;
      ++db->open_streams;
      return f;
    }
  }
  if (where.writing)
    return nullptr;
  MemberEntry entry{};
  if (!find_checked_member(*db, where.member, entry))
    return nullptr;
  // The seek is needed because lzss_unpack and later reads start at the archive file's current
  // position.
  if (os::file_seek(*db->archive, static_cast<long>(entry.offset), os::SeekFrom::begin) != 0)
    return nullptr;

  ArchiveFile stream{};
  stream.database = db;
  stream.size = entry.size;
  stream.remaining = entry.size;
  stream.start = entry.offset;
  stream.position = entry.offset;
  const std::uint32_t type = arc_storage_type(entry);
  stream.flags = where.mode_bit | AFILE_MEMBER | type;
  switch (type) {
  case ARC_TYPE_LZSS:
    // An LZSS member is unpacked whole at open, and reads then come from the buffer.
    stream.buffer = static_cast<std::uint8_t*>(allocate(entry.size));
    if (stream.buffer == nullptr)
      return nullptr;
    // A member that unpacks short is damaged: refuse it rather than serve
    // whatever the buffer held.
    if (lzss_unpack(*db->archive, stream.buffer, entry.packed_size, entry.size) != entry.size) {
      release(stream.buffer);
      return nullptr;
    }
    stream.read_ptr = stream.buffer;
    break;
  // A stored member is read straight from the archive, starting at position.
  case ARC_TYPE_STORED:
    break;
  case ARC_TYPE_CHUNKED:
    stream.buffer = static_cast<std::uint8_t*>(allocate(ARC_CHUNK_SIZE));
    if (stream.buffer == nullptr)
      return nullptr;
    // read_ptr starts at the buffer's end, with no chunk loaded yet.
    stream.read_ptr = stream.buffer + ARC_CHUNK_SIZE;
    break;
  default:
    return nullptr;
  }
  // The slot is written only after every step has succeeded, so on any failure above it stays free
  // and unchanged.
  stream.in_use = true;
  *f = stream;
  ++db->open_streams;
  return f;
}

int afile_close(ArchiveFile* stream) {
  if (stream == nullptr || !stream->in_use)
    return -1;
  close_stream(*stream);
  return 0;
}

// dest must hold the whole file or member. A free stream slot is required even though no stream is
// used.
int arc_read_whole(const char* name, void* dest) {
  Archive* db = current_database();
  if (db == nullptr || name == nullptr || dest == nullptr || free_stream(*db) == nullptr)
    return -1;
  Resolved where;
  if (!resolve(*db, name, "rb", where))
    return -1;
  auto* out = static_cast<std::uint8_t*>(dest);

  if (!where.plain.empty()) {
    if (os::File* plain = os::file_open(where.plain, "rb")) {
      // The file's size is taken from its name, and the whole of it is read into dest.
      const std::int64_t length = os::file_size(where.plain);
      const bool ok = length >= 0 && read_exact(*plain, out, static_cast<std::size_t>(length));
      os::file_close(plain);
      return ok ? 0 : -1;
    }
  }
  MemberEntry entry{};
  if (!find_checked_member(*db, where.member, entry))
    return -1;
  os::File& file = *db->archive;
  if (os::file_seek(file, static_cast<long>(entry.offset), os::SeekFrom::begin) != 0)
    return -1;
  switch (arc_storage_type(entry)) {
  case ARC_TYPE_LZSS:
    return lzss_unpack(file, out, entry.packed_size, entry.size) == entry.size ? 0 : -1;
  case ARC_TYPE_STORED:
    return read_exact(file, out, entry.size) ? 0 : -1;
  case ARC_TYPE_CHUNKED: {
    // Each chunk is a two-byte big-endian header, a raw flag and a length, followed by that many
    // bytes. position moves on by 2 plus that length rather than by where a read stopped.
    std::uint64_t position = entry.offset;
    for (std::uint32_t done = 0; done < entry.size;) {
      // Every chunk but the last holds ARC_CHUNK_SIZE bytes, and the last holds what remains of
      // size.
      const std::uint32_t want = std::min<std::uint32_t>(ARC_CHUNK_SIZE, entry.size - done);
      std::uint8_t header[2];
      if (os::file_seek(file, static_cast<long>(position), os::SeekFrom::begin) != 0 ||
          !read_exact(file, header, sizeof header))
        return -1;
      const unsigned h = (unsigned{header[0]} << 8) | header[1];
      const std::uint32_t length = h & ARC_CHUNK_LENGTH;
      // Each chunk holds exactly its share of the member; anything else
      // would put bytes where the next chunk belongs.
      if (h & ARC_CHUNK_RAW) {
        if (length != want || !read_exact(file, out + done, want))
          return -1;
      } else if (lzss_unpack(file, out + done, length, want) != want) {
        return -1;
      }
      done += want;
      position += 2 + length;
    }
    return 0;
  }
  default:
    return -1;
  }
}
