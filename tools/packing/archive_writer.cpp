/*
 * Builds an archive from a PackPlan: write_archive_file sorts directories and members under
 * smap_compare, checks every name, works out the total index size, writes each member's encoded
 * bytes after that reserved room, then seeks back to offset 0 to write the directory index and the
 * member indexes. pack_encode_member picks stored, LZSS or chunked storage, and pack_chunks splits
 * a member into chunks each led by a two-byte header. archive_write runs the whole build and
 * removes the file when an error occurs after it was created.
 */
#include "tools/packing/archive_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "foundation/archive.h"
#include "foundation/string_map.h"

namespace {

// The reader composes ".\" + path and accepts at most ARC_MAX_NAME
// characters.
constexpr std::size_t kLongestPath = ARC_MAX_NAME - 2;

// Big-endian, the byte order the reader's be32_at expects.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// count is written as both count and capacity; data_size is 0 for the directory index, whose
// entries carry only keys, and ARC_ENTRY_SIZE for member indexes.
void put_image_header(std::vector<std::uint8_t>& out, std::size_t count, std::uint32_t data_size) {
  const auto entries = static_cast<std::int32_t>(count);
  const MapImageHeaderBytes header = map_image_header_bytes(
      {.count = entries, .capacity = entries, .data_size = static_cast<std::int32_t>(data_size)});
  out.insert(out.end(), header.begin(), header.end());
}

// The length is one byte; check_plan has already limited names and directory keys to
// SMAP_MAX_IMAGE_KEY, so the cast does not cut it.
void put_key(std::vector<std::uint8_t>& out, const std::string& key) {
  out.push_back(static_cast<std::uint8_t>(key.size()));
  out.insert(out.end(), key.begin(), key.end());
}

bool key_less(const std::string& a, const std::string& b) {
  return smap_compare(a.c_str(), b.c_str()) < 0;
}

// Rejects a path component that is empty, a dot entry, too long for a one-byte key length, or
// holding a separator, newline or NUL, which the index cannot store as one name.
std::string check_component(const std::string& name, const std::string& where) {
  if (name.empty() || name == "." || name == "..")
    return "invalid name '" + name + "' in " + where;
  if (name.size() > SMAP_MAX_IMAGE_KEY)
    return "name longer than 255 bytes: " + where;
  for (unsigned char c : name) {
    if (c == '\n' || c == '\0' || c == '/' || c == '\\')
      return "name with a character the index cannot hold: " + where;
  }
  return {};
}

// Runs after sorting and relies on it: keys that compare equal under smap_compare end up next to
// each other, so checking neighbours finds every such pair.
std::string check_plan(const PackPlan& plan) {
  for (std::size_t i = 0; i < plan.directories.size(); ++i) {
    const PackDirectory& dir = plan.directories[i];
    // A sorted list whose first key is not '.' means some directory sorts before the root, and the
    // reader would reject the index.
    if (i == 0 && dir.key != ARC_ROOT_KEY)
      return "the root directory does not sort first; a directory name begins with a character before '.'";
    if (i > 0) {
      if (smap_compare(plan.directories[i - 1].key.c_str(), dir.key.c_str()) == 0)
        return "two directories differ only in letter case: " + dir.key;
      if (dir.key.size() > SMAP_MAX_IMAGE_KEY)
        return "directory path longer than 255 bytes: " + dir.key;
      // Splits the directory key at backslashes and checks each part, so 'ART\SUB' is checked as
      // 'ART' and then 'SUB'.
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = dir.key.find('\\', start);
        const std::string part = dir.key.substr(start, end == std::string::npos ? end : end - start);
        if (std::string error = check_component(part, dir.key); !error.empty())
          return error;
        if (end == std::string::npos)
          break;
        start = end + 1;
      }
    }
    for (std::size_t m = 0; m < dir.members.size(); ++m) {
      const std::string& name = dir.members[m].name;
      // Root members have bare names, others get their directory prefix; the length limit applies
      // to this full path.
      const std::string path = i == 0 ? name : dir.key + "\\" + name;
      if (std::string error = check_component(name, path); !error.empty())
        return error;
      if (m > 0 && smap_compare(dir.members[m - 1].name.c_str(), name.c_str()) == 0)
        return "two files differ only in letter case: " + path;
      if (path.size() > kLongestPath)
        return "path longer than the reader accepts: " + path;
    }
  }
  return {};
}

// Reads the whole file in binary; false when it cannot be opened or a read fails hard.
bool read_host_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

} // namespace

// Each slice of up to ARC_CHUNK_SIZE input bytes is LZSS-encoded and kept raw when encoding does
// not shrink it; e.g. a 100-byte slice that encodes to 112 bytes is written as the header (100 |
// ARC_CHUNK_RAW) and then the 100 bytes. Empty data gives empty output.
std::vector<std::uint8_t> pack_chunks(const std::vector<std::uint8_t>& data, int max_chain) {
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at < data.size(); at += ARC_CHUNK_SIZE) {
    const std::size_t length = std::min(ARC_CHUNK_SIZE, data.size() - at);
    const std::span<const std::uint8_t> chunk(data.data() + at, length);
    const std::vector<std::uint8_t> packed = lzss_encode(chunk, max_chain);
    const bool raw = packed.size() >= length;
    // The reader masks this header with ARC_CHUNK_LENGTH to get the stored length and tests
    // ARC_CHUNK_RAW to choose copying or unpacking.
    const std::size_t h = raw ? (length | ARC_CHUNK_RAW) : packed.size();
    out.push_back(static_cast<std::uint8_t>(h >> 8));
    out.push_back(static_cast<std::uint8_t>(h));
    if (raw)
      out.insert(out.end(), chunk.begin(), chunk.end());
    else
      out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// An automatic choice stores empty data, chunks data of at least chunk_threshold bytes and
// LZSS-encodes the rest, falling back to stored when LZSS does not shrink it; a forced type is
// used as given, even when it grows the data.
EncodedMember pack_encode_member(const std::vector<std::uint8_t>& data, const PackOptions& options) {
  EncodedMember result;
  PackType type = options.force;
  if (type == PackType::automatic) {
    if (data.empty())
      type = PackType::stored;
    else if (data.size() >= options.chunk_threshold)
      type = PackType::chunked;
    else
      type = PackType::lzss;
  }
  switch (type) {
  case PackType::chunked:
    result.type = ARC_TYPE_CHUNKED;
    result.bytes = pack_chunks(data, options.max_chain);
    break;
  case PackType::lzss:
    result.type = ARC_TYPE_LZSS;
    result.bytes = lzss_encode(data, options.max_chain);
    // Chosen automatically, LZSS must save space.
    if (options.force == PackType::automatic && result.bytes.size() >= data.size()) {
      result.type = ARC_TYPE_STORED;
      result.bytes = data;
    }
    break;
  case PackType::stored:
  case PackType::automatic:
    result.type = ARC_TYPE_STORED;
    result.bytes = data;
    break;
  }
  return result;
}

namespace {

// created is set as soon as the output file exists, which tells archive_write to remove it on
// failure.
std::string write_archive_file(const std::filesystem::path& archive, PackPlan& plan,
                               const PackOptions& options, const PackProgress& progress, bool& created) {
  auto& dirs = plan.directories;
  // Adds an empty root when the plan lacks one, since the reader requires '.' as the first
  // directory.
  if (std::none_of(dirs.begin(), dirs.end(), [](const PackDirectory& d) { return d.key == ARC_ROOT_KEY; }))
    dirs.push_back({ARC_ROOT_KEY, {}});
  // A stable sort keeps keys that compare equal in plan order and adjacent, where check_plan
  // reports them.
  std::stable_sort(dirs.begin(), dirs.end(),
                   [](const auto& a, const auto& b) { return key_less(a.key, b.key); });
  std::size_t total = 0;
  for (PackDirectory& dir : dirs) {
    std::stable_sort(dir.members.begin(), dir.members.end(),
                     [](const auto& a, const auto& b) { return key_less(a.name, b.name); });
    total += dir.members.size();
  }
  if (std::string error = check_plan(plan); !error.empty())
    return error;

  // The index has a fixed size, so the data can be written first, straight
  // after the room kept for it.
  std::uint64_t index_size = MAP_IMAGE_HEADER_SIZE;
  // Worked size: a plan holding only a root with member 'A' gives H + (1 + 1 + H) + (1 + 1 + 16),
  // with H the header size: the directory header, the key '.', its member header, then the key 'A'
  // and its entry.
  for (const PackDirectory& dir : dirs) {
    index_size += 1 + dir.key.size() + MAP_IMAGE_HEADER_SIZE;
    for (const PackMember& member : dir.members)
      index_size += 1 + member.name.size() + ARC_ENTRY_SIZE;
  }

  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  if (!out)
    return "cannot create " + archive.string();
  created = true;
  // entries[d][m] lines up with dirs[d].members[m], because members are encoded in the same order
  // the index is later written.
  std::vector<std::vector<MemberEntry>> entries(dirs.size());
  std::uint64_t offset = index_size;
  // The data starts right after the reserved room; the index fills those first bytes at the end.
  out.seekp(static_cast<std::streamoff>(index_size));
  std::size_t done = 0;
  for (std::size_t d = 0; d < dirs.size(); ++d) {
    for (PackMember& member : dirs[d].members) {
      const std::string path = d == 0 ? member.name : dirs[d].key + "\\" + member.name;
      if (member.source && !read_host_file(*member.source, member.data))
        return "cannot read " + member.source->string();
      const EncodedMember encoded = pack_encode_member(member.data, options);
      // Both the member's size and the end of its data must fit the 32-bit fields of its entry.
      if (member.data.size() > UINT32_MAX || offset + encoded.bytes.size() > UINT32_MAX)
        return "archive would exceed 4 GB at " + path;
      entries[d].push_back({encoded.type, static_cast<std::uint32_t>(offset),
                            static_cast<std::uint32_t>(member.data.size()),
                            static_cast<std::uint32_t>(encoded.bytes.size())});
      out.write(reinterpret_cast<const char*>(encoded.bytes.data()),
                static_cast<std::streamsize>(encoded.bytes.size()));
      offset += encoded.bytes.size();
      // Members read from a file drop their bytes after writing; members given as data keep them.
      if (member.source)
        member.data = {}; // keep only one member in memory
      if (progress)
        progress(++done, total, path);
    }
  }

  std::vector<std::uint8_t> index;
  index.reserve(index_size);
  // Directory keys come first, then one member index per directory in the same sorted order, which
  // is the order the reader walks.
  put_image_header(index, dirs.size(), 0);
  for (const PackDirectory& dir : dirs)
    put_key(index, dir.key);
  for (std::size_t d = 0; d < dirs.size(); ++d) {
    put_image_header(index, dirs[d].members.size(), ARC_ENTRY_SIZE);
    for (std::size_t m = 0; m < dirs[d].members.size(); ++m) {
      put_key(index, dirs[d].members[m].name);
      const MemberEntry& e = entries[d][m];
      for (std::uint32_t v : {e.flags, e.offset, e.size, e.packed_size})
        put_be32(index, v);
    }
  }
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
  out.close();
  // close flushes the stream, and a failure in any earlier seek or write leaves it failed, so this
  // one check covers them all.
  if (!out)
    return "cannot write " + archive.string();
  return {};
}

} // namespace

std::string archive_write(const std::filesystem::path& archive, PackPlan& plan, const PackOptions& options,
                          const PackProgress& progress) {
  bool created = false;
  std::string error = write_archive_file(archive, plan, options, progress, created);
  if (!error.empty() && created) {
    std::error_code ignored;
    // The removal's own error is ignored, so the build's error text is what gets returned.
    std::filesystem::remove(archive, ignored); // no half-written archive is left behind
  }
  return error;
}
