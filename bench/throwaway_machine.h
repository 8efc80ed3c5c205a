// The window system's benchmarks run on a throw-away machine: the title's
// single-instance mutex lives in the prefix, and the font is read from C:\.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/archive.h"
#include "os/file.h"
#include "os/machine.h"

// Makes a prefix in a temporary directory with `font` as C:\font0.fon, runs
// the benchmarks the command line selects, and removes it all again.
inline int run_benchmarks_on_throwaway_machine(int argc, char** argv, const char* stem,
                                               const std::vector<std::uint8_t>& font) {
  namespace fs = std::filesystem;
  std::string root = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (mkdtemp(root.data()) == nullptr)
    return 1;
  setenv("WINEPREFIX", (root + "/prefix").c_str(), 1);
  if (os::machine_start() != 0)
    return 1;
  os::File* file = os::file_open("C:\\font0.fon", "wb");
  if (file == nullptr)
    return 1;
  os::file_write(font.data(), 1, font.size(), *file);
  os::file_close(file);
  arc_open(nullptr, nullptr, "C:\\");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  arc_close_all();
  os::machine_stop();
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
