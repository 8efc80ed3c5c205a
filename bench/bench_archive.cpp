// Archive reading speed, each figure beside its comparison:
//   - afile_read of a chunked member against lzss_unpack of the same data
//     packed in one piece (both from the archive file);
//   - arc_open of an index of 10,000 members in 100 directories.
// The archives live in a private Wine prefix made for the run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/lzss.h"
#include "os/file.h"
#include "os/machine.h"
#include "tools/packing/archive_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
// Each member is 4 MiB, and both read benchmarks count their bytes from this size.
constexpr std::size_t kMemberSize = 4u << 20;

// Temporary root set by main. The Wine prefix and every archive live under it, and it is removed
// at the end.
std::string g_root;

// Text-like member data: words with repeats, as settings and list files are.
Bytes member_data() {
  Bytes out;
  // The fixed seed makes every run pack the same bytes. Each step picks one of 700 word numbers
  // and ends about one word in nine with CRLF.
  std::uint32_t x = 12345;
  while (out.size() < kMemberSize) {
    x = x * 1103515245u + 12345u;
    const std::string word = "word" + std::to_string((x >> 16) % 700) + ((x >> 8) % 9 == 0 ? "\r\n" : " ");
    out.insert(out.end(), word.begin(), word.end());
  }
  // The last word may run past the size, so the data is cut back to exactly kMemberSize.
  out.resize(kMemberSize);
  return out;
}

std::string drive_c() {
  // Files written under the prefix's drive_c are the ones the benchmarks open through "C:\" paths.
  return g_root + "/prefix/drive_c/";
}

void make_archives() {
  PackPlan plan;
  const Bytes data = member_data();
  // Both archives use this plan, with the data once at the root and once in directory ONE; only
  // the forced packing differs.
  plan.directories = {{".", {{"CHUNKED.DAT", std::nullopt, data}}},
                      {"ONE", {{"PACKED.DAT", std::nullopt, data}}}};
  PackOptions chunked;
  chunked.force = PackType::chunked;
  // The same data as one LZSS stream goes into a second archive.
  if (!archive_write(drive_c() + "chunked.dat", plan, chunked).empty())
    std::abort();
  PackOptions whole;
  whole.force = PackType::lzss;
  if (!archive_write(drive_c() + "whole.dat", plan, whole).empty())
    std::abort();

  PackPlan big;
  for (int d = 0; d < 100; ++d) {
    // Directory 0 is the root, giving 100 directories of 100 empty members, 10,000 index entries.
    PackDirectory dir{d == 0 ? "." : "DIR" + std::to_string(d), {}};
    for (int m = 0; m < 100; ++m)
      dir.members.push_back({"MEMBER" + std::to_string(m) + ".PCX", std::nullopt, {}});
    big.directories.push_back(std::move(dir));
  }
  if (!archive_write(drive_c() + "big.dat", big, {}).empty())
    std::abort();
}

void chunked_read(benchmark::State& state) {
  // The archive is opened once outside the loop, so each iteration times only opening, reading in
  // 64 KiB pieces and closing the member.
  const int handle = arc_open("C:\\chunked.dat", nullptr, nullptr);
  Bytes out(64 * 1024);
  for (auto _ : state) {
    ArchiveFile* f = afile_open("chunked.dat", "rb");
    std::size_t total = 0;
    for (std::size_t n; (n = afile_read(out.data(), 1, out.size(), f)) > 0;)
      total += n;
    afile_close(f);
    // If a pass reads less than the whole member, the run is marked failed.
    if (total != kMemberSize)
      state.SkipWithError("short read");
  }
  arc_close(handle);
  // The byte count lets the library report a transfer rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMemberSize));
}

void whole_unpack(benchmark::State& state) {
  const int handle = arc_open("C:\\whole.dat", nullptr, nullptr);
  MemberEntry entry{};
  // The offset and packed size are looked up once and the archive is closed. The file is then read
  // directly, so index handling stays out of the timing.
  if (arc_find_member("ONE\\PACKED.DAT", entry) != 0)
    std::abort();
  arc_close(handle);
  os::File* file = os::file_open("C:\\whole.dat", "rb");
  Bytes out(kMemberSize);
  for (auto _ : state) {
    // Seeking back to the packed stream each pass makes every iteration unpack the same 4 MiB.
    os::file_seek(*file, static_cast<long>(entry.offset), os::SeekFrom::begin);
    if (lzss_unpack(*file, out.data(), entry.packed_size, out.size()) != kMemberSize)
      state.SkipWithError("short unpack");
  }
  os::file_close(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMemberSize));
}

void open_big_index(benchmark::State& state) {
  for (auto _ : state) {
    // Opening and closing inside the loop makes each pass include reading the whole 10,000-entry
    // index.
    const int handle = arc_open("C:\\big.dat", nullptr, nullptr);
    if (handle < 0)
      state.SkipWithError("arc_open failed");
    arc_close(handle);
  }
}

} // namespace

BENCHMARK(chunked_read)->Name("afile_read_chunked")->Unit(benchmark::kMillisecond);
BENCHMARK(whole_unpack)->Name("lzss_unpack_whole")->Unit(benchmark::kMillisecond);
BENCHMARK(open_big_index)->Name("arc_open_10000_members")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "bench-archive-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the created directory's path.
  if (mkdtemp(pattern.data()) == nullptr)
    return 1;
  g_root = pattern;
  // The variable is set before machine_start, so the run uses its own prefix under g_root.
  setenv("WINEPREFIX", (g_root + "/prefix").c_str(), 1);
  if (os::machine_start() != 0)
    return 1;
  // The archives are written before Initialize, so building them is not part of any benchmark.
  make_archives();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  os::machine_stop();
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing at exit.
  fs::remove_all(g_root, ec);
  return 0;
}
