// Runs a built program through the shell and collects what it said.
#pragma once

#include <filesystem>
#include <string>

namespace devices_test {

struct Run {
  int status = -1;    // exit status, -1 when it did not exit normally
  std::string output; // standard output and standard error together
};

// Runs `command` (a shell command line) in `dir`.
Run run_in(const std::filesystem::path& dir, const std::string& command);

// The path of a program of build/bin.
std::string program(const char* name);

// Whether a program is on the PATH.
bool on_path(const char* name);

// A fresh empty directory, removed with its contents when the object goes.
class TempDir {
public:
  explicit TempDir(const char* stem);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

} // namespace devices_test
