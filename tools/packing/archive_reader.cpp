/*
 * Parses an archive image held in memory: a directory index, then one member index per directory
 * in that same order, each member entry a 16-byte big-endian record read as four 32-bit values. A
 * Cursor walks the image forward, and read_map_image uses it to bound every header, count and key
 * before copying anything, so each failure comes back as a text naming the index concerned.
 * archive_read_member then takes one MemberEntry and unpacks its bytes as stored, LZSS or chunked
 * data.
 */
#include "tools/packing/archive_reader.h"

#include <algorithm>

#include "foundation/lzss.h"
#include "foundation/string_map.h"

namespace {

// Reads forward through the image; at never passes image.size(), because take advances only after
// its bounds check passes.
struct Cursor {
  std::span<const std::uint8_t> image;
  std::uint64_t at = 0;

  bool take(std::uint64_t n, std::span<const std::uint8_t>& out) {
    // Comparing n with what remains, instead of at + n with the size, keeps a huge n from
    // wrapping; e.g. with 10 bytes and at 8, n 3 fails while n 2 succeeds and leaves at at 10.
    if (n > image.size() - at)
      return false;
    out = image.subspan(at, n);
    at += n;
    return true;
  }
};

// data is a view into the image, so the image must outlive the entry; only the key is copied.
struct ImageEntry {
  std::string key;
  std::span<const std::uint8_t> data;
};

// Reads one map image (header, then count entries of a one-byte key length, the key and data_size
// bytes of data) and appends its entries; returns an empty string on success, else an error
// prefixed by what.
std::string read_map_image(Cursor& in, const char* what, std::vector<ImageEntry>& entries,
                           std::uint32_t& data_size) {
  std::span<const std::uint8_t> bytes;
  if (!in.take(MAP_IMAGE_HEADER_SIZE, bytes))
    return std::string(what) + ": header past the end of the file";
  MapImageHeaderBytes header_bytes{};
  std::copy(bytes.begin(), bytes.end(), header_bytes.begin());
  const MapImageHeader header = map_image_header_parse(header_bytes);
  if (!map_image_header_valid(header))
    return std::string(what) + ": damaged header";
  const auto count = static_cast<std::uint32_t>(header.count);
  data_size = static_cast<std::uint32_t>(header.data_size);
  // An image whose capacity is zero or less is taken as empty, whatever its count says.
  if (header.capacity <= 0)
    return {};
  // Each entry needs at least one length byte plus data_size bytes, so e.g. 100 bytes left with
  // data_size 16 allow at most 5 entries; a larger count is rejected before the loop reads
  // anything.
  if (count > (in.image.size() - in.at) / (1 + std::uint64_t{data_size}))
    return std::string(what) + ": entry count past the end of the file";
  for (std::uint32_t i = 0; i < count; ++i) {
    std::span<const std::uint8_t> length;
    std::span<const std::uint8_t> key;
    ImageEntry entry;
    // length[0] is read only after take(1) has succeeded, through short-circuit evaluation.
    if (!in.take(1, length) || !in.take(length[0], key) || !in.take(data_size, entry.data))
      return std::string(what) + ": entry past the end of the file";
    entry.key.assign(key.begin(), key.end());
    if (entry.key.find('\n') != std::string::npos || entry.key.find('\0') != std::string::npos)
      return std::string(what) + ": damaged key";
    // Keys must rise strictly under smap_compare, which also rejects a repeated key.
    if (!entries.empty() && smap_compare(entries.back().key.c_str(), entry.key.c_str()) >= 0)
      return std::string(what) + ": keys out of order at '" + entry.key + "'";
    entries.push_back(std::move(entry));
  }
  return {};
}

// The caller keeps at + 4 within b, which holds for offsets 0 to 12 of a 16-byte entry.
std::uint32_t be32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

} // namespace

const char* archive_type_name(std::uint32_t type) {
  switch (type) {
  case ARC_TYPE_LZSS:
    return "lzss";
  case ARC_TYPE_STORED:
    return "stored";
  case ARC_TYPE_CHUNKED:
    return "chunked";
  default:
    return "unknown";
  }
}

// listing is cleared first; on failure it keeps whatever was appended before the error.
std::string archive_read_index(std::span<const std::uint8_t> image, ArchiveListing& listing) {
  listing = {};
  Cursor in{image};
  std::vector<ImageEntry> dirs;
  std::uint32_t dir_data_size = 0;
  if (std::string error = read_map_image(in, "directory index", dirs, dir_data_size); !error.empty())
    return error;
  if (dirs.empty() || dirs[0].key != ARC_ROOT_KEY)
    return "directory index: the root '.' is not its first entry";
  // Member indexes follow the directory index back to back in directory order, so the cursor reads
  // exactly one per directory.
  for (const ImageEntry& dir : dirs) {
    listing.directories.push_back(dir.key);
    std::vector<ImageEntry> members;
    std::uint32_t data_size = 0;
    const std::string what = "member index of '" + dir.key + "'";
    if (std::string error = read_map_image(in, what.c_str(), members, data_size); !error.empty())
      return error;
    // An empty member index may declare any data size; only a non-empty one must match the 16-byte
    // layout that be32_at reads.
    if (!members.empty() && data_size != ARC_ENTRY_SIZE)
      return what + ": entries are not 16 bytes";
    for (const ImageEntry& member : members) {
      const MemberEntry entry{be32_at(member.data, 0), be32_at(member.data, 4), be32_at(member.data, 8),
                              be32_at(member.data, 12)};
      listing.members.push_back({dir.key, member.key, entry});
    }
  }
  // Where the cursor stops is the total size of all indexes, the room that comes before member
  // data.
  listing.index_size = in.at;
  return {};
}

std::string archive_read_member(std::span<const std::uint8_t> image, const MemberEntry& entry,
                                std::vector<std::uint8_t>& out) {
  out.clear();
  // An offset equal to the image size passes and yields an empty view, enough for an empty member.
  if (entry.offset > image.size())
    return "data offset past the end of the file";
  const std::span<const std::uint8_t> data = image.subspan(entry.offset);
  switch (arc_storage_type(entry)) {
  case ARC_TYPE_STORED:
    if (entry.size > data.size())
      return "stored data past the end of the file";
    out.assign(data.begin(), data.begin() + entry.size);
    return {};
  case ARC_TYPE_LZSS: {
    if (entry.packed_size > data.size())
      return "packed data past the end of the file";
    // Bounds the output by what packed_size bytes can expand to, so a damaged size cannot force an
    // allocation larger than the packed data could fill.
    if (entry.size > arc_lzss_max_output(entry.packed_size))
      return "size larger than the packed data can hold";
    out.resize(entry.size);
    const std::size_t got = lzss_unpack_memory(data.first(entry.packed_size), out.data(), out.size());
    if (got != entry.size)
      return "packed data unpacks to " + std::to_string(got) + " of " + std::to_string(entry.size) + " bytes";
    return {};
  }
  case ARC_TYPE_CHUNKED: {
    std::size_t at = 0;
    // Each chunk yields ARC_CHUNK_SIZE bytes except the last, which yields the remainder; e.g.
    // with 16 KB chunks a 40 KB member takes chunks of 16, 16 and 8 KB, and a size of 0 takes
    // none.
    while (out.size() < entry.size) {
      const std::size_t want = std::min<std::size_t>(ARC_CHUNK_SIZE, entry.size - out.size());
      const std::string where = "chunk at member offset " + std::to_string(out.size());
      // The subtraction cannot wrap, since at advances only by lengths already checked against the
      // rest.
      if (data.size() - at < 2)
        return where + ": header past the end of the file";
      // Two-byte big-endian header: the chunk's stored length under ARC_CHUNK_LENGTH and the raw
      // flag under ARC_CHUNK_RAW.
      const unsigned h = (unsigned{data[at]} << 8) | data[at + 1];
      at += 2;
      const std::size_t length = h & ARC_CHUNK_LENGTH;
      if (length > data.size() - at)
        return where + ": data past the end of the file";
      const std::span<const std::uint8_t> chunk = data.subspan(at, length);
      at += length;
      const std::size_t start = out.size();
      out.resize(start + want);
      std::size_t got = 0;
      if (h & ARC_CHUNK_RAW) {
        got = std::min(length, want);
        std::copy_n(chunk.begin(), got, out.begin() + static_cast<std::ptrdiff_t>(start));
        // A raw chunk must be exactly as long as the output it stands for.
        if (length != want)
          return where + ": raw chunk of " + std::to_string(length) + " bytes instead of " +
                 std::to_string(want);
      } else {
        got = lzss_unpack_memory(chunk, out.data() + start, want);
        if (got != want)
          return where + ": unpacks to " + std::to_string(got) + " of " + std::to_string(want) + " bytes";
      }
    }
    return {};
  }
  default:
    return "unknown storage type " + std::to_string(arc_storage_type(entry));
  }
}
