// A private Wine prefix for the harnesses that go through os/ files: made in
// a temporary directory on first use and removed when the process exits.
// Inputs are written to C:\ with the host's file functions and read back
// through os/. The directory is in memory (/dev/shm) where the host has
// such a file system: the code under test reads and writes files, and a
// disk-backed directory made every run several times slower.
#pragma once

#include "os/machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz_support {

inline const char* machine_root() {
  // Plain storage, so that the clean-up at exit never sees a destroyed string.
  static char root[4096] = "";
  if (root[0] == '\0') {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK | X_OK) == 0
            ? shm
            : std::filesystem::temp_directory_path();
    std::string pattern = (base / "fuzz-machine-XXXXXX").string();
    if (pattern.size() >= sizeof root || mkdtemp(pattern.data()) == nullptr)
      std::abort();
    std::snprintf(root, sizeof root, "%s", pattern.c_str());
    setenv("WINEPREFIX", (pattern + "/prefix").c_str(), 1);
    if (os::machine_start() != 0)
      std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
  }
  return root;
}

// Writes the bytes to C:\<name> and returns that Windows path.
inline std::string put_file(std::string_view name, const void* data, std::size_t size) {
  const std::string host = std::string(machine_root()) + "/prefix/drive_c/" + std::string(name);
  std::FILE* out = std::fopen(host.c_str(), "wb");
  if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
    std::abort();
  return "C:\\" + std::string(name);
}

} // namespace fuzz_support
