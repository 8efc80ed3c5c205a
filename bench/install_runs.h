// What the installation benchmarks share: the build tree's programs, a
// throw-away prefix whose D: is a disc directory, commands run through the
// shell, and the script that drives the full-screen installer through an
// installation. The work is done by child processes, so the benchmarks
// take wall-clock times.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "os/machine.h"
#include "os/registry.h"

namespace install_runs {

namespace fs = std::filesystem;

// The build tree: these programs live in <build>/bench.
inline fs::path build_dir() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

inline fs::path sample_disc_dir() {
  return build_dir() / "disc";
}

inline std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// The command's exit status, or -1 when it did not end normally.
inline int run_status(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void run_command(const std::string& command) {
  if (run_status(command) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

// Empties the page cache's dirty pages, so that what one iteration wrote is
// not written back during the next one's timing.
inline void flush_disks() {
  run_command("sync");
}

// A fresh prefix at `prefix` whose D: is `disc`, typed cdrom.
inline void fresh_prefix(const fs::path& prefix, const fs::path& disc) {
  fs::remove_all(prefix);
  fs::create_directories(prefix.parent_path());
  setenv("WINEPREFIX", prefix.c_str(), 1);
  os::machine_stop();
  if (os::machine_start() != 0) {
    throw std::runtime_error("no prefix at " + prefix.string());
  }
  os::RegKey drives;
  bool created = false;
  os::reg_create_key(os::reg_root(os::Hive::local_machine), "Software\\Wine\\Drives", drives, created);
  os::reg_set_string(drives, "d:", "cdrom");
  os::machine_stop();
  unsetenv("WINEPREFIX");
  fs::create_directory_symlink(disc, prefix / "dosdevices" / "d:");
}

// grinstall from the disc in the prefix, with `options`; its output is kept
// in `log`.
inline std::string grinstall_command(const fs::path& prefix, const fs::path& disc, const std::string& options,
                                     const fs::path& log) {
  return "WINEPREFIX=" + quoted(prefix) + " " + quoted(disc / "grinstall.exe") + " " + options + " >" +
         quoted(log) + " 2>&1";
}

// The first line of a file, for a message.
inline std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A script for the install panel: the last of `types` install types is
// chosen with the list's down arrow (the list has the focus; with one type
// there is no list and the drive list has it), Tab goes on to the
// directory box, where Return acts as Next. A list takes a second arrow key
// that follows the first with no pass between as the key repeating, so the
// keys are `gap_ms` apart. Then, every `step_ms`, a Return, which the
// installing screen ignores and which presses OK on the finished screen:
// the script ends the run soon after the copy, however long it takes, as
// long as the copy takes less than `cover_ms` on the run's clock.
inline std::string install_script(int types, unsigned gap_ms, unsigned step_ms, unsigned cover_ms) {
  const std::string gap = "wait " + std::to_string(gap_ms) + "\n";
  std::string script = "# Choose the largest type, Next, wait, OK.\n";
  for (int i = 1; i < types; ++i) {
    script += "key Down\n" + gap;
  }
  for (int i = types > 1 ? 0 : 1; i < 2; ++i) {
    script += "key Tab\n" + gap;
  }
  script += "key Return\n";
  for (unsigned waited = 0; waited < cover_ms; waited += step_ms) {
    script += "wait " + std::to_string(step_ms) + "\nkey Return\n";
  }
  return script;
}

inline void write_text(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

// A private directory under the temporary directory, removed with the
// object.
class ScratchDir {
public:
  explicit ScratchDir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("no temporary directory");
    }
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

} // namespace install_runs
