// The uninstallation of the sample disc's largest type, against `rm -r` of
// the same tree: both start a program in a prefix where grinstall has just
// installed the huge type. The uninstaller also checks the whole log first
// and rewrites the registry once per key it removes; `rm -r` only removes
// the destination and the Start-menu folder; BM_RegistryRewrite measures
// the registry part alone. Each iteration works on a
// fresh copy of the installed prefix, made while the clock is stopped.
// Figures are wall-clock times, since the work is done by child processes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/machine.h"
#include "os/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* DESTINATION = "drive_c/QUILLVAN";

fs::path build_dir() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

fs::path scratch_dir() {
  return fs::temp_directory_path() / "bench-uninstall";
}

void run_command(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// The huge type installed once into scratch/installed.
const fs::path& installed_prefix() {
  static const fs::path prefix = [] {
    const fs::path made = scratch_dir() / "installed";
    fs::remove_all(scratch_dir());
    fs::create_directories(scratch_dir());
    setenv("WINEPREFIX", made.c_str(), 1);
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
    fs::create_directory_symlink(build_dir() / "disc", made / "dosdevices" / "d:");
    run_command("WINEPREFIX=" + quoted(made) + " " + quoted(build_dir() / "disc" / "grinstall.exe") +
                " -silent -type=huge >/dev/null 2>&1");
    return made;
  }();
  return prefix;
}

// A fresh copy of the installed prefix.
fs::path working_prefix() {
  const fs::path work = scratch_dir() / "work";
  fs::remove_all(work);
  run_command("cp -a " + quoted(installed_prefix()) + " " + quoted(work));
  return work;
}

void BM_QvuninstHuge(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path prefix = working_prefix();
    state.ResumeTiming();
    run_command("WINEPREFIX=" + quoted(prefix) + " " + quoted(prefix / "drive_c/windows/qvuninst.exe") +
                " '-fC:\\QUILLVAN\\DUSKFEN\\uninst.log' -silent >/dev/null 2>&1");
    state.PauseTiming();
    if (fs::exists(prefix / DESTINATION)) {
      throw std::runtime_error("the uninstaller left the destination");
    }
    state.ResumeTiming();
  }
}

void BM_RmHuge(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path prefix = working_prefix();
    state.ResumeTiming();
    run_command("cd " + quoted(prefix) + " && rm -r " + DESTINATION + " " +
                "drive_c/users/*/AppData/Roaming/"
                "Microsoft/Windows/Start\\ Menu/Programs/Quillvane");
  }
}

// The registry part alone: the keys the installation made, deleted with
// one rewrite of system.reg (flushed to disk), as the uninstaller does.
void BM_RegistryRewrite(benchmark::State& state) {
  const std::vector<std::string> keys = {
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Duskfen",
      "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe",
      "SOFTWARE\\Quillvane\\Duskfen\\1.0",
      "SOFTWARE\\Quillvane\\Duskfen",
      "SOFTWARE\\Quillvane",
  };
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path prefix = working_prefix();
    setenv("WINEPREFIX", prefix.c_str(), 1);
    os::machine_stop();
    if (os::machine_start() != 0) {
      throw std::runtime_error("no prefix");
    }
    state.ResumeTiming();
    std::vector<os::Error> results;
    if (os::reg_delete_keys(os::Hive::local_machine, keys, results) != os::Error::none ||
        results.front() != os::Error::none) {
      throw std::runtime_error("registry keys not deleted");
    }
    state.PauseTiming();
    os::machine_stop();
    unsetenv("WINEPREFIX");
    state.ResumeTiming();
  }
}

} // namespace

BENCHMARK(BM_RegistryRewrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QvuninstHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RmHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(scratch_dir());
  return 0;
}
