// The installer's copy loop beside `cp -r`: transfer_files executing a list
// of 48 files of 6 MB (288 MB) from a disc directory into the destination,
// against `cp -r` of the same directory, both with the page cache warm. The
// transfer includes what an installation does per file: the list line, the
// uninstall-log entry, one input pass and a progress step per 8192-byte
// block. The machine is a private Wine prefix made for the run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "installer/install_types.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/transfer.h"
#include "installer/uninstall_log.h"
#include "os/file.h"
#include "os/machine.h"
#include "os/path.h"
#include "tools/packing/archive_writer.h"

namespace fs = std::filesystem;

namespace {

// 48 files of 6 << 20 = 6,291,456 bytes each, 301,989,888 bytes in total.
constexpr int kFiles = 48;
constexpr std::size_t kFileSize = 6u << 20;

// Set once by set_up; disc_dir and dest_host are valid only after ensure_set_up.
std::string g_root;

std::string disc_dir() {
  return g_root + "/disc";
}
std::string dest_host() {
  return g_root + "/prefix/drive_c/GAME";
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    std::abort();
}

// The order matters. WINEPREFIX must point under the new root before machine_start. The e: link
// goes inside the prefix, so it must come after machine_start.
void set_up() {
  std::string pattern = (fs::temp_directory_path() / "bench-transfer-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory's name.
  if (mkdtemp(pattern.data()) == nullptr)
    std::abort();
  g_root = pattern;
  setenv("WINEPREFIX", (g_root + "/prefix").c_str(), 1);
  if (os::machine_start() != 0)
    std::abort();
  fs::create_directories(disc_dir() + "/DATA");
  fs::create_symlink(disc_dir(), g_root + "/prefix/dosdevices/e:");

  // The list opens with the total size, then the destination subdirectory.
  std::string list = "s=" + std::to_string(std::uint64_t{kFiles} * kFileSize) + "\nd=DATA\n";
  std::string bytes(kFileSize, '\0');
  for (int i = 0; i < kFiles; ++i) {
    // One byte per 4096-byte page varies: byte at offset at is i + at / 4096. File 2, page 3 gets
    // 5, so the files differ from one another.
    for (std::size_t at = 0; at < bytes.size(); at += 4096)
      bytes[at] = static_cast<char>(i + at / 4096);
    // List entries use backslashes, while host paths use slashes.
    const std::string name = "DATA\\file" + std::to_string(i) + ".dat";
    write_bytes(disc_dir() + "/DATA/file" + std::to_string(i) + ".dat", bytes);
    list += "f=" + name + "\n";
  }
  const std::string settings =
      "[Install]\nTitle=Bench\nInstallTypes=Full\n[Full]\nList=FULL.LST\nFullName=Full (%.1f MB)\n";
  PackPlan plan;
  plan.directories = {
      {".",
       {{"SETUP.INI", std::nullopt, std::vector<std::uint8_t>(settings.begin(), settings.end())},
        {"FULL.LST", std::nullopt, std::vector<std::uint8_t>(list.begin(), list.end())}}}};
  // Any non-empty result from archive_write aborts.
  if (!archive_write(disc_dir() + "/install.dat", plan, PackOptions{}).empty())
    std::abort();
  if (os::dir_set_current("E:\\") != 0 || arc_open("install.dat", nullptr, nullptr) < 0 ||
      settings_open("SETUP.INI") != 1 || load_install_types() != 1)
    std::abort();
  installer.dest_dir = "C:\\GAME";
  // Warm the page cache with the sources.
  if (std::system(("cat " + disc_dir() + "/DATA/* > /dev/null").c_str()) != 0)
    std::abort();
}

// The static initializer runs set_up once for both benchmarks and registers removal of the root at
// exit.
void ensure_set_up() {
  static const bool done = [] {
    set_up();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(g_root, ec);
    });
    return true;
  }();
  (void)done;
}

void remove_destination() {
  std::error_code ec;
  fs::remove_all(dest_host(), ec);
}

void BM_TransferFiles(benchmark::State& state) {
  ensure_set_up();
  for (auto _ : state) {
    // Clearing the destination, opening the uninstall log and making the directory are untimed, so
    // every copy starts from empty.
    state.PauseTiming();
    remove_destination();
    ulog_open("Bench", installer.dest_dir.c_str());
    make_directory(installer.dest_dir);
    state.ResumeTiming();
    transfer_files();
    state.PauseTiming();
    ulog_close();
    // Checked after every run with the clock paused; a short copy skips the benchmark.
    if (transfer_bytes_written() != std::uint64_t{kFiles} * kFileSize)
      state.SkipWithError("the transfer did not copy every byte");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileSize);
}
// Five fixed iterations of real time, since the cost is file I/O rather than CPU.
BENCHMARK(BM_TransferFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CpRecursive(benchmark::State& state) {
  ensure_set_up();
  const std::string command = "cp -r " + disc_dir() + "/DATA " + dest_host() + "/DATA";
  for (auto _ : state) {
    state.PauseTiming();
    remove_destination();
    // Recreates the parent that remove_destination deleted, so cp -r creates DATA inside it.
    fs::create_directories(dest_host());
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0)
      state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileSize);
}
BENCHMARK(BM_CpRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
