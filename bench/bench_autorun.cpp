// The menu's start: a whole run of autorun on the headless device, from
// process start through its first frame to the end (the script closes the
// window at once), on a database the size of a real one (a 640 x 480
// background, eight buttons with four looks each, a sound). The comparison
// is starting and waiting for /bin/true through the same shell: what any
// program costs to start. Wall-clock times, the work is a child process.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path build_dir() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

fs::path scratch() {
  return fs::temp_directory_path() / "bench-autorun";
}

void run_command(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

void put(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// An 8-bit BMP with a grey palette and a pattern.
std::string bmp(int width, int height, int seed) {
  std::string s = "BM";
  const int stride = (width + 3) / 4 * 4;
  put(s, 14 + 40 + 1024 + stride * height, 4);
  put(s, 0, 4);
  put(s, 14 + 40 + 1024, 4);
  for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
    put(s, v, 4);
  }
  put(s, 1, 2);
  put(s, 8, 2);
  for (int i = 0; i < 6; ++i) {
    put(s, 0, 4);
  }
  for (int i = 0; i < 256; ++i) {
    put(s, static_cast<std::uint32_t>(i * 0x010101), 4);
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < stride; ++x) {
      s += static_cast<char>((x * 3 + y * 5 + seed) & 0xFF);
    }
  }
  return s;
}

// The disc with its database, once.
fs::path make_disc() {
  const fs::path root = scratch();
  fs::remove_all(root);
  const fs::path stage = root / "stage";
  const fs::path disc = root / "disc";
  fs::create_directories(stage);
  fs::create_directories(disc);
  std::ofstream(stage / "BACK.BMP", std::ios::binary) << bmp(640, 480, 0);
  std::string ini = "[General]\nTitle=Bench\nBackground=back.bmp\nSound=chime.wav\n"
                    "[Registry]\nExecutable=game.exe\nTitle=Bench\n"
                    "[InstallDX]\nDirectory=directx\n[Extra]\nRun=extra.exe\nX=300\nY=20\n"
                    "[Play2]\nRun=game2.exe\nX=300\nY=100\n";
  const char* sections[] = {"Install",    "Play",      "Uninstall", "Exit",
                            "ViewReadme", "InstallDX", "Extra",     "Play2"};
  for (int b = 0; b < 8; ++b) {
    ini += std::string("[") + sections[b] + "]\nButton=";
    for (int k = 0; k < 4; ++k) {
      const std::string name = "B" + std::to_string(b) + "_" + std::to_string(k) + ".BMP";
      std::ofstream(stage / name, std::ios::binary) << bmp(120, 40, b * 4 + k);
      ini += (k ? "," : "") + name;
    }
    ini += "\n";
  }
  std::ofstream(stage / "AUTORUN.INI") << ini;
  std::ofstream(stage / "CHIME.WAV", std::ios::binary) << std::string(44100, 'w');
  run_command("'" + (build_dir() / "bin" / "datpack").string() + "' pack '" + stage.string() + "' '" +
              (disc / "AUTORUN.DAT").string() + "' >/dev/null");
  fs::copy_file(build_dir() / "bin" / "autorun", disc / "autorun.exe", fs::copy_options::overwrite_existing);
  std::ofstream(root / "close.script") << "key Alt+F4\n";
  return root;
}

void BM_AutorunFirstFrameAndExit(benchmark::State& state) {
  const fs::path root = make_disc();
  const std::string command = "cd '" + root.string() + "' && WINEPREFIX='" + (root / "prefix").string() +
                              "' '" + (root / "disc" / "autorun.exe").string() +
                              "' -script=close.script >/dev/null 2>&1";
  run_command(command); // makes the prefix
  for (auto _ : state) {
    run_command(command);
  }
}
BENCHMARK(BM_AutorunFirstFrameAndExit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_StartTrue(benchmark::State& state) {
  for (auto _ : state) {
    run_command("cd /tmp && /bin/true >/dev/null 2>&1");
  }
}
BENCHMARK(BM_StartTrue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
