// The installation of the sample disc's largest type:
// - unattended (grinstall -silent), against `cp -r` of the same files;
// - the full-screen installer, headless, driven by a script that chooses
//   the type and presses Next and OK, against the unattended installation;
// and the full-screen installer's start: from process start to the install
// panel on the screen (a script that photographs the panel and leaves with
// Escape), beside `grinstall -h`, which starts the program and ends it.
// The first iterations warm the page cache; the figures are wall-clock
// times, since the work is done by child processes.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/install_runs.h"

namespace {

using namespace install_runs;

fs::path scratch_dir() {
  return fs::temp_directory_path() / "bench-install";
}

fs::path prefix_dir() {
  return scratch_dir() / "prefix";
}

// The sample disc's install types; the largest is the last.
constexpr int SAMPLE_TYPES = 4;

// What the huge type copies: the game, its readme, the data tree and both
// archives.
constexpr const char* HUGE_FILES[] = {"game.exe", "readme.txt", "data", "actors.dat", "world.dat"};

// Whether the last run installed the huge type: its largest file is there.
bool huge_installed() {
  return fs::exists(prefix_dir() / "drive_c" / "QUILLVAN" / "DUSKFEN" / "world.dat");
}

// Runs `options` of grinstall in a fresh prefix per iteration; a run that
// does not end with status 0 and the huge type installed is an error. One
// run before the timing tells whether this build can do it at all.
void time_grinstall(benchmark::State& state, const std::string& options, const std::string& unavailable) {
  const fs::path log = scratch_dir() / "grinstall.log";
  const std::string command = grinstall_command(prefix_dir(), sample_disc_dir(), options, log);
  fresh_prefix(prefix_dir(), sample_disc_dir());
  if (run_status(command) != 0 || !huge_installed()) {
    state.SkipWithError((unavailable + ": " + first_line(log)).c_str());
    fs::remove_all(scratch_dir());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fresh_prefix(prefix_dir(), sample_disc_dir());
    state.ResumeTiming();
    const int status = run_status(command);
    state.PauseTiming();
    if (status != 0 || !huge_installed()) {
      state.SkipWithError(("the installation failed: " + first_line(log)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  fs::remove_all(scratch_dir());
}

void BM_UnattendedInstallHuge(benchmark::State& state) {
  time_grinstall(state, "-silent -type=huge", "the unattended installation failed");
}

void BM_CpHuge(benchmark::State& state) {
  const fs::path disc = sample_disc_dir();
  std::string sources;
  for (const char* name : HUGE_FILES) {
    sources += " " + quoted(disc / name);
  }
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path target = scratch_dir() / "cp";
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    run_command("cp -r" + sources + " " + quoted(target));
  }
  fs::remove_all(scratch_dir());
}

// Headless, the script's clock is virtual: it advances a millisecond per
// pass of the program's message loop, and the copy makes a pass per 8 KB
// block (about 5,500 for the huge type). Keys 10 passes apart, then a
// Return every 20 passes for 20,000: a script of a few thousand lines, read
// at start-up like any script.
void BM_ScriptedInstallHuge(benchmark::State& state) {
  fs::create_directories(scratch_dir());
  const fs::path script = scratch_dir() / "install.script";
  write_text(script, install_script(SAMPLE_TYPES, 10, 20, 20000));
  // The script file lives in the scratch directory, which each iteration
  // keeps (only the prefix is made anew).
  time_grinstall(state, "-script=" + quoted(script),
                 "the full-screen installer is not available in this build");
}

// The panel is photographed at the first pass of the message loop, which
// the panel's loop makes once it has drawn the panel; then Escape leaves it
// without installing (status 2).
void BM_PanelFirstFrame(benchmark::State& state) {
  fs::create_directories(scratch_dir());
  const fs::path script = scratch_dir() / "panel.script";
  const fs::path shot = scratch_dir() / "panel.png";
  write_text(script, "shot " + shot.string() + "\nkey Escape\n");
  const fs::path log = scratch_dir() / "panel.log";
  const std::string command =
      grinstall_command(prefix_dir(), sample_disc_dir(), "-script=" + quoted(script), log);
  const auto shown = [&] {
    fs::remove(shot);
    const int status = run_status(command);
    return (status == 0 || status == 2) && fs::exists(shot) && !huge_installed();
  };
  fresh_prefix(prefix_dir(), sample_disc_dir());
  if (!shown()) {
    state.SkipWithError(
        ("the full-screen installer is not available in this build: " + first_line(log)).c_str());
    fs::remove_all(scratch_dir());
    return;
  }
  for (auto _ : state) {
    if (!shown()) {
      state.SkipWithError(("no install panel: " + first_line(log)).c_str());
      break;
    }
  }
  fs::remove_all(scratch_dir());
}

void BM_GrinstallHelp(benchmark::State& state) {
  fs::create_directories(scratch_dir());
  fresh_prefix(prefix_dir(), sample_disc_dir());
  const fs::path log = scratch_dir() / "help.log";
  const std::string command = grinstall_command(prefix_dir(), sample_disc_dir(), "-h", log);
  for (auto _ : state) {
    if (run_status(command) != 0) {
      state.SkipWithError(("grinstall -h failed: " + first_line(log)).c_str());
      break;
    }
  }
  fs::remove_all(scratch_dir());
}

BENCHMARK(BM_UnattendedInstallHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CpHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScriptedInstallHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PanelFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_GrinstallHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
