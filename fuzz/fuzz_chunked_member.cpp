// Reads arbitrary bytes as the chunk sequence of a chunked member. The
// first three bytes give the member's size, the next four drive a few
// seeks; the rest is the member's data. Streamed reads, seeks and text-mode
// reads must stay within the member, and agree with a whole read whenever
// that succeeds.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "fuzz/support_temp_machine.h"

namespace {

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A database holding one chunked member "M" in its root.
std::vector<std::uint8_t> archive_of(std::uint32_t member_size, const std::uint8_t* chunks,
                                     std::size_t length) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : {1u, 1u, 0u, 0u})
    put_be32(out, v);
  out.push_back(1);
  out.push_back('.');
  for (std::uint32_t v : {1u, 1u, 16u, 0u})
    put_be32(out, v);
  out.push_back(1);
  out.push_back('M');
  const auto data_at = static_cast<std::uint32_t>(out.size() + 16);
  for (std::uint32_t v : {ARC_TYPE_CHUNKED, data_at, member_size, static_cast<std::uint32_t>(length)})
    put_be32(out, v);
  out.insert(out.end(), chunks, chunks + length);
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7)
    return 0;
  const std::uint32_t member_size = ((std::uint32_t{data[0]} << 16) | (data[1] << 8) | data[2]) % 200000;
  const std::uint8_t* seeks = data + 3;
  const std::vector<std::uint8_t> image = archive_of(member_size, data + 7, size - 7);
  const std::string path = fuzz_support::put_file("chunked.dat", image.data(), image.size());
  if (arc_open(path.c_str(), nullptr, nullptr) != 0)
    std::abort();

  // Kept from run to run: fresh pages for up to 200 KB twice a run cost
  // more than the reads.
  static std::vector<std::uint8_t> whole;
  static std::vector<std::uint8_t> streamed;
  whole.assign(member_size, 0);
  streamed.assign(member_size, 0);
  const bool whole_ok = arc_read_whole("m", whole.data()) == 0;

  ArchiveFile* f = afile_open("m", "rb");
  if (f == nullptr)
    std::abort();
  const std::size_t got = afile_read(streamed.data(), 1, streamed.size(), f);
  if (got > member_size || (whole_ok && (got != member_size || streamed != whole)))
    std::abort();
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t target = member_size == 0 ? 0 : (seeks[i] * 797u) % (member_size + 1);
    if (afile_seek(f, static_cast<long>(target), 0) != 0)
      continue;
    const int c = afile_getc(f);
    if (whole_ok && c != (target < member_size ? whole[target] : -1))
      std::abort();
  }
  afile_close(f);

  // Text mode: never more bytes than the member has.
  f = afile_open("m", "r");
  std::size_t text_bytes = 0;
  while (afile_getc(f) >= 0)
    ++text_bytes;
  if (text_bytes > member_size)
    std::abort();
  afile_close(f);
  arc_close_all();
  return 0;
}
