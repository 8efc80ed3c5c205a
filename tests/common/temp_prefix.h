// The one throw-away Wine prefix of every test suite. Construction makes a
// fresh temporary directory, points WINEPREFIX at a prefix inside it that
// does not exist yet and starts the machine, which creates the prefix.
// Destruction stops the machine, restores WINEPREFIX and the host working
// directory, and removes everything. Tests that want more drives map them
// to directories under host_dir, which lies outside the prefix.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test_support {

// Who makes the prefix: the test process at once, or the first program the
// test runs (which then finds WINEPREFIX naming a prefix that does not exist).
enum class PrefixMaker { test, program };

class TempPrefix {
public:
  explicit TempPrefix(PrefixMaker maker = PrefixMaker::test);
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  // The temporary directory that holds the prefix and host_dir.
  const std::string& root() const { return root_; }
  // The prefix (WINEPREFIX), e.g. /tmp/disc-test-XXXXXX/prefix.
  const std::string& prefix() const { return prefix_; }
  // An empty directory outside the prefix for drive targets and host files.
  const std::string& host_dir() const { return host_dir_; }

  // Links dosdevices/<letter>: to `target` (any host path, existing or not),
  // replacing a link that is already there.
  void map_drive(char letter, const std::string& target) const;
  // Removes dosdevices/<letter>:.
  void unmap_drive(char letter) const;
  // os::machine_stop() followed by os::machine_start() on the same prefix,
  // so that every cached state (registry, current directory) is read anew.
  void restart() const;

  // Files directly in C:\: "C:\<name>", its host path, and host-side access
  // to it, independent of os/, to set up and check files.
  static std::string win_path(std::string_view name);
  std::string host_path(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;

private:
  std::string link_path(char letter) const;

  std::string root_;
  std::string prefix_;
  std::string host_dir_;
  std::string saved_cwd_;
  std::string saved_prefix_;
  bool had_prefix_ = false;
};

// Host-side helpers, independent of os/, so that tests can check what the
// layer really left on disk.
// write_host_file makes the missing parent directories; `executable` adds
// the owner's execute bit. read_host_file fails the test when the file
// cannot be read.
void write_host_file(const std::string& path, std::string_view bytes, bool executable = false);
std::string read_host_file(const std::string& path);
void make_host_dirs(const std::string& path);

// A fixture whose tests each run in their own fresh prefix.
class PrefixTest : public ::testing::Test {
protected:
  TempPrefix prefix;
};

} // namespace test_support
