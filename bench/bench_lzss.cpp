// LZSS decoding speed against zlib's inflate on the same data: a few MB of
// text (headers and licences from the machine) and of machine code (a
// program from the machine). Both decode from memory into memory; the
// figure is output bytes per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "foundation/lzss.h"
#include "tools/packing/lzss_encode.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
// The cap on each corpus, 3 << 20 = 3,145,728 bytes; both corpora stop growing once they reach it.
constexpr std::size_t kCorpusSize = 3u << 20;

// Reads the whole file, then keeps only what fits below limit, so out never grows past limit. For
// example, with 3,100,000 bytes already in out, a 100,000-byte file is cut to its first 45,728
// bytes. A file that cannot be opened reads as empty and adds nothing.
void append_file(Bytes& out, const fs::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(std::min(bytes.size(), limit - out.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Walks the three directories in turn, without descending into subdirectories. The error_code
// overloads skip a missing directory instead of throwing. The size check runs before each entry,
// so the walk ends as soon as the cap is reached.
Bytes text_corpus() {
  Bytes out;
  std::error_code ec;
  for (const char* dir : {"/usr/share/common-licenses", "/usr/include", "/usr/include/c++/12/bits"}) {
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (out.size() >= kCorpusSize)
        return out;
      // Subdirectories and other non-regular entries are skipped.
      if (entry.is_regular_file(ec))
        append_file(out, entry.path(), kCorpusSize);
    }
  }
  return out;
}

Bytes binary_corpus() {
  Bytes out;
  // Only the first program that yields any bytes contributes. /proc/self/exe, this benchmark
  // itself, is used only when the first path gives nothing.
  for (const char* program : {"/usr/bin/cmake", "/proc/self/exe"}) {
    if (out.empty())
      append_file(out, program, kCorpusSize);
  }
  return out;
}

// The plain corpus and its two compressed forms, shared by both benchmarks for the same argument.
struct Prepared {
  Bytes plain;
  Bytes lzss;
  Bytes zlib;
};

// Slot 0 caches text and slot 1 machine code. An empty plain means the slot is not yet built, so
// an empty corpus throws rather than being cached. Building happens before any timing loop, so it
// is never measured.
const Prepared& prepared(bool text) {
  static Prepared sets[2];
  Prepared& p = sets[text ? 0 : 1];
  if (p.plain.empty()) {
    p.plain = text ? text_corpus() : binary_corpus();
    if (p.plain.empty())
      throw std::runtime_error("no corpus");
    p.lzss = lzss_encode(p.plain);
    // The buffer is sized to the worst case; compress2 writes the real length back, and the second
    // resize trims to it.
    uLongf length = compressBound(p.plain.size());
    p.zlib.resize(length);
    compress2(p.zlib.data(), &length, p.plain.data(), p.plain.size(), Z_DEFAULT_COMPRESSION);
    p.zlib.resize(length);
  }
  return p;
}

void lzss_unpack_bench(benchmark::State& state) {
  const Prepared& p = prepared(state.range(0) == 0);
  // Allocated once outside the loop, so only decoding is timed.
  Bytes out(p.plain.size());
  for (auto _ : state) {
    const std::size_t n = lzss_unpack_memory(p.lzss, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    if (n != p.plain.size())
      state.SkipWithError("lzss output has the wrong size");
  }
  // Counts output bytes, so the reported rate is decoded bytes per second for both decoders.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.plain.size()));
  // Compressed size over plain size; 1 MB from 3 MB gives 0.33.
  state.counters["ratio"] = static_cast<double>(p.lzss.size()) / static_cast<double>(p.plain.size());
}

void zlib_inflate_bench(benchmark::State& state) {
  const Prepared& p = prepared(state.range(0) == 0);
  Bytes out(p.plain.size());
  for (auto _ : state) {
    // Reset on every pass, because uncompress overwrites length with the number of bytes it wrote.
    uLongf length = out.size();
    const int result = uncompress(out.data(), &length, p.zlib.data(), p.zlib.size());
    benchmark::DoNotOptimize(out.data());
    if (result != Z_OK || length != p.plain.size())
      state.SkipWithError("inflate failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.plain.size()));
  state.counters["ratio"] = static_cast<double>(p.zlib.size()) / static_cast<double>(p.plain.size());
}

} // namespace

// Argument 0: text, 1: machine code.
BENCHMARK(lzss_unpack_bench)
    ->Name("lzss_unpack")
    ->ArgName("binary")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
// Uses the same two arguments as lzss_unpack, so the rows pair up.
BENCHMARK(zlib_inflate_bench)
    ->Name("zlib_inflate")
    ->ArgName("binary")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Supplies main, which runs all four benchmark and argument pairs.
BENCHMARK_MAIN();
