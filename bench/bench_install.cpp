// The unattended installation of the sample disc's largest type, against
// `cp -r` of the same files: both start a program, copy the game from the
// disc directory into a fresh directory and end. The first iterations warm
// the page cache; the figures are wall-clock times, since the work is done
// by child processes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "os/machine.h"
#include "os/registry.h"

namespace {

namespace fs = std::filesystem;

// The build tree: this program lives in <build>/bench.
fs::path build_dir() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

fs::path disc_dir() {
  return build_dir() / "disc";
}

fs::path scratch_dir() {
  return fs::temp_directory_path() / "bench-install";
}

void run_command(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

// A fresh prefix whose D: is the disc, typed cdrom.
fs::path fresh_prefix() {
  const fs::path prefix = scratch_dir() / "prefix";
  fs::remove_all(prefix);
  fs::create_directories(scratch_dir());
  setenv("WINEPREFIX", prefix.c_str(), 1);
  os::machine_stop();
  if (os::machine_start() != 0) {
    throw std::runtime_error("no prefix");
  }
  os::RegKey drives;
  bool created = false;
  os::reg_create_key(os::reg_root(os::Hive::local_machine), "Software\\Wine\\Drives", drives, created);
  os::reg_set_string(drives, "d:", "cdrom");
  os::machine_stop();
  unsetenv("WINEPREFIX");
  fs::create_directory_symlink(disc_dir(), prefix / "dosdevices" / "d:");
  return prefix;
}

void BM_UnattendedInstallHuge(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path prefix = fresh_prefix();
    state.ResumeTiming();
    run_command("WINEPREFIX='" + prefix.string() + "' '" + (disc_dir() / "grinstall.exe").string() +
                "' -silent -type=huge 2>/dev/null");
  }
  fs::remove_all(scratch_dir());
}

// What the huge type copies: the game, its readme, the data tree and both
// archives.
void BM_CpHuge(benchmark::State& state) {
  const fs::path disc = disc_dir();
  std::string sources;
  for (const char* name : {"game.exe", "readme.txt", "data", "actors.dat", "world.dat"}) {
    sources += " '" + (disc / name).string() + "'";
  }
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path target = scratch_dir() / "cp";
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    run_command("cp -r" + sources + " '" + target.string() + "'");
  }
  fs::remove_all(scratch_dir());
}

BENCHMARK(BM_UnattendedInstallHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CpHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
