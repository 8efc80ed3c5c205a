// Reading and writing a registry file of the size of a Wine prefix's
// system.reg (about 2 MB), beside the least any reader of it must do: find
// its line feeds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "os/registry_file.h"

namespace {

// Builds a Wine-style header followed by 12,000 key blocks. Each block uses i in the CLSID and the
// flags, and i & 0xFF as the first data byte, so every key name is distinct.
std::string wine_sized_file() {
  std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
  // snprintf never writes past these 512 bytes, which must hold one formatted block.
  char block[512];
  for (int i = 0; i < 12000; ++i) {
    std::snprintf(
        block, sizeof block,
        "[Software\\\\Classes\\\\CLSID\\\\{%08X-0000-0000-C000-000000000046}\\\\InprocServer32] 1796990000\n"
        "#time=1dd89663764b800\n"
        "@=\"C:\\\\windows\\\\system32\\\\ole32.dll\"\n"
        "\"ThreadingModel\"=\"Both\"\n"
        "\"Flags\"=dword:%08x\n"
        "\"Data\"=hex:%02x,01,02,03,04,05,06,07\n\n",
        i, i, i & 0xFF);
    text += block;
  }
  return text;
}

void BM_ParseRegistryFile(benchmark::State& state) {
  // Built outside the loop, so only parsing is timed.
  const std::string text = wine_sized_file();
  for (auto _ : state) {
    // A fresh RegFile on each pass, so every parse starts from empty.
    os::RegFile file;
    std::string error;
    bool ok = os::regfile_parse(text, file, error);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRegistryFile)->Unit(benchmark::kMillisecond);

void BM_SerializeRegistryFile(benchmark::State& state) {
  const std::string text = wine_sized_file();
  os::RegFile file;
  std::string error;
  // Parsed once before timing; a parse failure skips with the parser's own message.
  if (!os::regfile_parse(text, file, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    std::string out = os::regfile_serialize(file);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the input text size, not the serialized output, so all three benchmarks share one
  // denominator.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SerializeRegistryFile)->Unit(benchmark::kMillisecond);

// The comparison: count the lines, touching every byte once.
void BM_FindLineFeeds(benchmark::State& state) {
  const std::string text = wine_sized_file();
  for (auto _ : state) {
    std::size_t lines = 0;
    // Searching from pos + 1 counts each line feed once: 5 in the header plus 7 per block, 84,005
    // in all.
    for (std::size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', pos + 1))
      ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindLineFeeds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
