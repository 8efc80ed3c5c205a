// The unattended installation of the sample disc's largest type, against
// `cp -r` of the same files: both start a program, copy the game from the
// disc directory into a fresh directory and end. Beside them the same
// installation through the full-screen installer on the headless device,
// and the way from the start of the program to the install panel's first
// frame (the panel taken down again at once) against `grinstall -h`. The first iterations warm
// the page cache; the figures are wall-clock times, since the work is done
// by child processes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A script for the headless device in the scratch directory.
fs::path write_script(const char* name, const std::string& text) {
  fs::create_directories(scratch_dir());
  const fs::path path = scratch_dir() / name;
  std::ofstream(path) << text;
  return path;
}

// The panel: the fourth type (huge), the directory box, Next; the copy;
// OK on the closing message. The copy takes one input pass (a virtual
// millisecond) a block, about 6200 for the huge type: OK comes soon after
// it, and a Return that came while it still ran would leave the run to
// its idle end (status 3, which fails the benchmark).
void BM_ScriptedFullScreenInstallHuge(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path prefix = fresh_prefix();
    const fs::path script = write_script(
        "huge.script", "key Down\nwait 100\nkey Down\nwait 100\nkey Down\nwait 100\n"
                       "key Tab\nwait 100\nkey Tab\nwait 100\nkey Return\nwait 8000\nkey Return\n");
    state.ResumeTiming();
    run_command("WINEPREFIX='" + prefix.string() + "' '" + (disc_dir() / "grinstall.exe").string() +
                "' -script='" + script.string() + "' -idle=1000 2>/dev/null; test $? -eq 0");
  }
  fs::remove_all(scratch_dir());
}

// Escape waits in the input queue from the start: the panel reads it on its
// first pass, once its frame is drawn, and the installer ends.
void BM_StartToFirstPanelFrame(benchmark::State& state) {
  const fs::path prefix = fresh_prefix();
  const fs::path script = write_script("escape.script", "key Escape\n");
  for (auto _ : state) {
    run_command("WINEPREFIX='" + prefix.string() + "' '" + (disc_dir() / "grinstall.exe").string() +
                "' -script='" + script.string() + "' 2>/dev/null; test $? -eq 2");
  }
  fs::remove_all(scratch_dir());
}

void BM_GrinstallHelp(benchmark::State& state) {
  const fs::path prefix = fresh_prefix();
  for (auto _ : state) {
    run_command("WINEPREFIX='" + prefix.string() + "' '" + (disc_dir() / "grinstall.exe").string() +
                "' -h >/dev/null 2>&1");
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
BENCHMARK(BM_ScriptedFullScreenInstallHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CpHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StartToFirstPanelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_GrinstallHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
