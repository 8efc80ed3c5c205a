// Opens arbitrary bytes as a database file and, when the index loads, opens
// and reads every member it names, as a stream and whole. Damaged indexes,
// offsets and sizes must fail cleanly or give fewer bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "fuzz/support_temp_machine.h"

namespace {

// The largest member read whole; bigger ones are only streamed.
constexpr std::uint32_t kLargestWhole = 1u << 20;

void read_member(const std::string& name) {
  ArchiveFile* f = afile_open(name.c_str(), "rb");
  if (f == nullptr)
    return;
  const long length = afile_length(f);
  std::vector<std::uint8_t> buffer(65536);
  long total = 0;
  for (std::size_t got; (got = afile_read(buffer.data(), 1, buffer.size(), f)) > 0;)
    total += static_cast<long>(got);
  if (total > length || afile_tell(f) != total)
    std::abort();
  afile_close(f);
  if (length >= 0 && static_cast<std::uint32_t>(length) <= kLargestWhole) {
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(length) + 1);
    arc_read_whole(name.c_str(), whole.data());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz_support::put_file("index.dat", data, size);
  const int handle = arc_open(path.c_str(), nullptr, nullptr);
  if (handle < 0) {
    if (arc_count() != 0)
      std::abort();
    return 0;
  }
  const Archive* db = arc_database(handle);
  for (int d = 0; d < db->directories.count; ++d) {
    const std::string dir = d == 0 ? "" : std::string(db->directories.entries[d].key) + "\\";
    const StringMap& members = db->members[d];
    for (int m = 0; m < members.count && m < 64; ++m)
      read_member(dir + members.entries[m].key);
  }
  arc_close_all();
  return 0;
}
