// The installation of a disc the size of a CD (about 650 MB: a few large
// files, some dozens of middle-sized ones and thousands of small ones in
// many directories), made by the benchmark in a temporary directory with the
// sample disc's settings, art and End program:
// - unattended (grinstall -silent), against `cp -r` of the same files plus
//   one start of the End program cfgwriter, which is what the installer
//   adds to a copy that a user could not do by hand;
// - the full-screen installer on the real display in a window, driven by a
//   script (run it under Xvfb: scripts/bench.sh does), against the same
//   unattended installation.
// Every iteration starts with a fresh prefix and with the disks synced, the
// disc itself in the page cache (it was just written). The disc is removed
// at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/install_runs.h"

namespace {

using namespace install_runs;

// One file of the payload: its name on the disc (and below the destination)
// with forward slashes, and its size.
struct PayloadFile {
  std::string name;
  std::uint64_t size = 0;
};

// A small linear congruential generator: the same disc on every run.
class Noise {
public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

private:
  std::uint32_t state_;
};

constexpr std::uint64_t MB = 1u << 20;

// The game's files: the program, two films and four archives (480 MB),
// forty textures of 1 to 5 MB and forty level directories of sixty small
// files each (512 bytes to 40 KB).
std::vector<PayloadFile> payload_plan() {
  std::vector<PayloadFile> files = {
      {"game.exe", 3 * MB},        {"movies/intro.avi", 150 * MB}, {"movies/ending.avi", 110 * MB},
      {"data/world.dat", 90 * MB}, {"data/actors.dat", 60 * MB},   {"data/sound.dat", 40 * MB},
      {"data/music.dat", 30 * MB},
  };
  Noise noise(650);
  for (int i = 0; i < 40; ++i) {
    files.push_back({"data/tex/tex" + std::to_string(i) + ".bmp", MB + noise.next() % (4 * MB)});
  }
  for (int level = 0; level < 40; ++level) {
    for (int i = 0; i < 60; ++i) {
      files.push_back({"levels/l" + std::to_string(level) + "/part" + std::to_string(i) + ".lvl",
                       512 + noise.next() % (40 * 1024)});
    }
  }
  return files;
}

std::string windows_name(std::string name) {
  for (char& c : name) {
    if (c == '/') {
      c = '\\';
    }
  }
  return name;
}

// The top-level names of the payload, which `cp -r` copies.
constexpr const char* PAYLOAD_ROOTS[] = {"game.exe", "movies", "data", "levels"};

// Writes `size` bytes of varied content to `path`.
void write_payload_file(const fs::path& path, std::uint64_t size, const std::vector<char>& block,
                        std::uint32_t seed) {
  fs::create_directories(path.parent_path());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    throw std::runtime_error("cannot write " + path.string());
  }
  // The block is written from a different offset for each file and each
  // pass, so that no two files are alike.
  std::uint64_t written = 0;
  for (std::uint32_t pass = seed; written < size; ++pass) {
    const std::size_t from = (pass * 4099u) % (block.size() / 2);
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size() / 2, size - written));
    if (std::fwrite(block.data() + from, 1, count, out) != count) {
      std::fclose(out);
      throw std::runtime_error("cannot write " + path.string());
    }
    written += count;
  }
  if (std::fclose(out) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return text;
}

void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    throw std::runtime_error("the sample disc's settings have no \"" + from + "\"");
  }
  text.replace(at, from.size(), to);
}

// The disc, made once for the program's run.
struct CdDisc {
  ScratchDir root{"bench-install-cd"};
  fs::path disc;
  std::uint64_t bytes = 0;
  std::size_t files = 0;

  CdDisc() {
    disc = root.path() / "disc";
    const fs::path stage = root.path() / "stage";
    fs::create_directories(disc);
    fs::create_directories(stage);
    const fs::path sample = sample_disc_dir();
    for (const char* program : {"grinstall.exe", "cfgwriter.exe"}) {
      fs::copy_file(sample / program, disc / program);
    }

    std::vector<char> block(2 * MB);
    Noise noise(1995);
    for (char& c : block) {
      c = static_cast<char>(noise.next());
    }
    const std::vector<PayloadFile> plan = payload_plan();
    std::string directories;
    std::string copies;
    std::vector<std::string> made;
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const PayloadFile& file = plan[i];
      write_payload_file(disc / file.name, file.size, block, static_cast<std::uint32_t>(i));
      bytes += file.size;
      // Each directory once, parents first.
      for (std::size_t slash = file.name.find('/'); slash != std::string::npos;
           slash = file.name.find('/', slash + 1)) {
        const std::string dir = file.name.substr(0, slash);
        if (std::find(made.begin(), made.end(), dir) == made.end()) {
          made.push_back(dir);
          directories += "d=" + windows_name(dir) + "\n";
        }
      }
      copies += "f=" + windows_name(file.name) + " " + windows_name(file.name) + "\n";
    }
    files = plan.size();

    // The sample disc's settings, art and uninstaller, with one install
    // type whose list is the payload.
    for (const auto& entry : fs::directory_iterator(build_dir() / "disc-stage")) {
      if (entry.path().extension() != ".lst") {
        fs::copy(entry.path(), stage / entry.path().filename());
      }
    }
    std::string settings = read_text(stage / "setup.ini");
    replace_once(settings, "InstallTypes=small, medium, large, huge", "InstallTypes=huge");
    replace_once(settings, "List=huge%os%.lst", "List=cd.lst");
    write_text(stage / "setup.ini", settings);
    write_text(stage / "cd.lst", "s=" + std::to_string(bytes) + "\n" + directories + copies);
    run_command(quoted(build_dir() / "bin" / "datpack") + " pack " + quoted(stage) + " " +
                quoted(disc / "install.dat") + " >/dev/null");
    fs::remove_all(stage);
  }
};

std::unique_ptr<CdDisc> cd;

CdDisc& cd_disc() {
  if (!cd) {
    cd = std::make_unique<CdDisc>();
  }
  return *cd;
}

constexpr const char* DESTINATION = "QUILLVAN/DUSKFEN";

fs::path prefix_dir() {
  return cd_disc().root.path() / "prefix";
}

fs::path destination() {
  return prefix_dir() / "drive_c" / DESTINATION;
}

// The payload's bytes found below the destination, for a check that an
// installation copied everything.
bool destination_complete() {
  std::uint64_t found = 0;
  std::size_t count = 0;
  for (const PayloadFile& file : payload_plan()) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(destination() / file.name, ec);
    if (!ec && size == file.size) {
      found += size;
      ++count;
    }
  }
  return count == cd_disc().files && found == cd_disc().bytes && fs::exists(destination() / "duskfen.cfg");
}

void set_counters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cd_disc().bytes));
  state.counters["files"] = static_cast<double>(cd_disc().files);
  state.counters["MB"] = static_cast<double>(cd_disc().bytes) / MB;
}

// A fresh prefix for a run, with the destination made when cp needs it,
// and the disks synced.
void prepare_run(bool make_destination) {
  fresh_prefix(prefix_dir(), cd_disc().disc);
  if (make_destination) {
    fs::create_directories(destination());
  }
  flush_disks();
}

// Runs `command` (an installation into a fresh prefix) once per iteration,
// after one run that is not timed: the first large copy after the disc was
// written is several times slower than the next ones, for the installer and
// for cp alike. A run that did not copy everything is an error, told with
// the first line of `log` when there is one.
void time_installation(benchmark::State& state, const std::string& command, bool make_destination,
                       const std::string& what, const fs::path& log) {
  const auto failed = [&] { return run_status(command) != 0 || !destination_complete(); };
  const auto report = [&] {
    state.SkipWithError((what + (log.empty() ? "" : ": " + first_line(log))).c_str());
  };
  prepare_run(make_destination);
  if (failed()) {
    report();
  }
  for (auto _ : state) {
    state.PauseTiming();
    prepare_run(make_destination);
    state.ResumeTiming();
    const bool failure = failed();
    state.PauseTiming();
    if (failure) {
      report();
      break;
    }
    state.ResumeTiming();
  }
  fs::remove_all(prefix_dir());
  flush_disks();
  set_counters(state);
}

void BM_UnattendedInstallCd(benchmark::State& state) {
  const fs::path log = cd_disc().root.path() / "silent.log";
  time_installation(state, grinstall_command(prefix_dir(), cd_disc().disc, "-silent -type=huge", log), false,
                    "the installation failed", log);
}

void BM_CpCdAndCfgwriter(benchmark::State& state) {
  std::string sources;
  for (const char* name : PAYLOAD_ROOTS) {
    sources += " " + quoted(cd_disc().disc / name);
  }
  // cfgwriter ends with status 1 whatever happens: what it wrote is checked
  // instead.
  const std::string command =
      "cp -r" + sources + " " + quoted(destination()) + " && { WINEPREFIX=" + quoted(prefix_dir()) + " " +
      quoted(cd_disc().disc / "cfgwriter.exe") + " 'D:\\' 'C:\\QUILLVAN\\DUSKFEN' huge 65536; test -f " +
      quoted(destination() / "duskfen.cfg") + "; }";
  time_installation(state, command, true, "cp -r or cfgwriter failed", {});
}

// The full-screen installer in a window on the real display. The script's
// clock is the wall clock there: Tab and Return (Next) a millisecond apart,
// as soon as the panel is up, then a Return every 5 ms for up to two
// minutes, which presses OK as soon as the finished screen shows. The
// display's cost is what is measured, not a person's pauses.
void BM_WindowInstallCd(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: run the program under xvfb-run (scripts/bench.sh does)");
    return;
  }
  const fs::path script = cd_disc().root.path() / "window.script";
  write_text(script, install_script(1, 1, 5, 120000));
  const fs::path log = cd_disc().root.path() / "window.log";
  // A build whose grinstall shows no screens fails in the untimed run.
  time_installation(
      state,
      grinstall_command(prefix_dir(), cd_disc().disc, "-script=" + quoted(script) + " -display -window", log),
      false, "the full-screen installer is not available in this build", log);
}

BENCHMARK(BM_UnattendedInstallCd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpCdAndCfgwriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WindowInstallCd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int status = 0;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_install_cd: %s\n", error.what());
    status = 1;
  }
  benchmark::Shutdown();
  cd.reset(); // the disc goes, also after a failure
  return status;
}
