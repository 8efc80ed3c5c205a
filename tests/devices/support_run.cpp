/*
 * Shell-run helpers for the device tests. run_in enters a directory, sets WINEPREFIX to a prefix
 * inside it, and collects the merged output through a pipe before it takes the exit status.
 * TempDir makes a fresh directory and removes it later. read_file and write_file move whole files
 * as raw bytes.
 */
#include "support_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace devices_test {

namespace fs = std::filesystem;

Run run_in(const fs::path& dir, const std::string& command) {
  // The programs' machine is a prefix inside the test's directory, never the
  // user's own ~/.wine.
  const std::string line =
      "cd '" + dir.string() + "' && WINEPREFIX='" + (dir / "prefix").string() + "' " + command + " 2>&1";
  Run run;
  FILE* pipe = ::popen(line.c_str(), "r");
  // A pipe that cannot be opened returns the Run unchanged: status -1 and empty output.
  if (!pipe) {
    return run;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.output.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string program(const char* name) {
  return std::string(DISC_BIN_DIR) + "/" + name;
}

bool on_path(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

TempDir::TempDir(const char* stem) {
  // The counter and the process id keep directories of one stem apart, and remove_all clears any
  // leftover of the same name.
  static int counter = 0;
  path_ = fs::temp_directory_path() /
          (std::string(stem) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

} // namespace devices_test
