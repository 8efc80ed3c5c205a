/*
 * Builds archive images byte for byte for the archive tests, writing every index word big-endian.
 * Each *_member helper makes one entry from plain data: packed with lzss_encode, packed by
 * pack_chunks, or stored unchanged, always recording the unpacked size. build_raw_archive first
 * works out how long the whole index will be, then writes the headers, keys and entries, and
 * appends each member's stored bytes after the index, so an entry's default offset is the place
 * where its bytes really land.
 */
#include "foundation/support_archive.h"

#include "foundation/archive_format.h"
#include "tools/packing/archive_writer.h"
#include "tools/packing/lzss_encode.h"

namespace test_support {

namespace {

void put_be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A header is four words: the count, the count again as the capacity, the size given here (0 for
// the directory header, 16 for a member header), and zero.
void put_header(Bytes& out, std::size_t count, std::uint32_t data_size) {
  put_be32(out, static_cast<std::uint32_t>(count));
  put_be32(out, static_cast<std::uint32_t>(count));
  put_be32(out, data_size);
  put_be32(out, 0);
}

// A key is one length byte followed by the characters, with no terminator.
void put_key(Bytes& out, const std::string& key) {
  out.push_back(static_cast<std::uint8_t>(key.size()));
  out.insert(out.end(), key.begin(), key.end());
}

} // namespace

Bytes to_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

RawMember lzss_member(std::string name, const Bytes& data) {
  return {std::move(name), ARC_TYPE_LZSS, lzss_encode(data), static_cast<std::uint32_t>(data.size()), {}, {}};
}

RawMember stored_member(std::string name, const Bytes& data) {
  return {std::move(name), ARC_TYPE_STORED, data, static_cast<std::uint32_t>(data.size()), {}, {}};
}

RawMember chunked_member(std::string name, const Bytes& data) {
  return {std::move(name),
          ARC_TYPE_CHUNKED,
          pack_chunks(data, LZSS_DEFAULT_CHAIN),
          static_cast<std::uint32_t>(data.size()),
          {},
          {}};
}

Bytes build_raw_archive(const std::vector<RawDirectory>& directories) {
  // The index length is known before any entry is written. For the standard test tree it is 16 +
  // (2+16) + (4+16) + (8+16) for the keys "." "ART" "ART\SUB" and their headers, plus
  // 27+21+25+22+24 for the five members, which gives 197, so the first member's bytes start at
  // 197.
  std::size_t index_size = 16;
  for (const RawDirectory& dir : directories) {
    index_size += 1 + dir.key.size() + 16;
    for (const RawMember& m : dir.members)
      index_size += 1 + m.name.size() + 16;
  }
  Bytes index;
  Bytes data;
  put_header(index, directories.size(), 0);
  for (const RawDirectory& dir : directories)
    put_key(index, dir.key);
  for (const RawDirectory& dir : directories) {
    put_header(index, dir.members.size(), 16);
    for (const RawMember& m : dir.members) {
      put_key(index, m.name);
      // The offset is absolute from the start of the image: the index length plus the bytes of the
      // members already placed.
      const auto offset = static_cast<std::uint32_t>(index_size + data.size());
      // An entry's words are the flags, the offset, the unpacked size and the packed size, and
      // either override replaces only its own word.
      put_be32(index, m.flags);
      put_be32(index, m.offset.value_or(offset));
      put_be32(index, m.size);
      put_be32(index, m.packed_size.value_or(static_cast<std::uint32_t>(m.stored.size())));
      data.insert(data.end(), m.stored.begin(), m.stored.end());
    }
  }
  index.insert(index.end(), data.begin(), data.end());
  return index;
}

} // namespace test_support
