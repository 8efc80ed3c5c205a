#include "common/temp_prefix.h"

#include "os/machine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace test_support {

TempPrefix::TempPrefix(PrefixMaker maker) {
  std::error_code ec;
  saved_cwd_ = fs::current_path(ec).string();
  if (const char* old = std::getenv("WINEPREFIX")) {
    had_prefix_ = true;
    saved_prefix_ = old;
  }
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string.
  std::string pattern = (fs::temp_directory_path(ec) / "disc-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
    return;
  }
  // mkdtemp may hand back a path through a symlinked /tmp; keep the real one
  // so that tests compare host paths the way os/ reports them.
  root_ = fs::canonical(pattern, ec).string();
  if (ec)
    root_ = pattern;
  prefix_ = root_ + "/prefix";
  host_dir_ = root_ + "/host";
  fs::create_directory(host_dir_, ec);
  setenv("WINEPREFIX", prefix_.c_str(), 1);
  // Stops any machine left running from the previous prefix. Only PrefixMaker::test starts one on
  // the new prefix.
  os::machine_stop();
  if (maker == PrefixMaker::test && os::machine_start() != 0)
    ADD_FAILURE() << "machine_start failed on " << prefix_;
}

TempPrefix::~TempPrefix() {
  os::machine_stop();
  std::error_code ec;
  if (!saved_cwd_.empty())
    fs::current_path(saved_cwd_, ec);
  if (had_prefix_)
    setenv("WINEPREFIX", saved_prefix_.c_str(), 1);
  else
    unsetenv("WINEPREFIX");
  // root_ stays empty when mkdtemp failed, so in that case nothing is removed.
  if (!root_.empty())
    fs::remove_all(root_, ec);
}

void TempPrefix::map_drive(char letter, const std::string& target) const {
  // create_symlink fails when the link already exists, so removing it first lets map_drive replace
  // a mapping.
  unmap_drive(letter);
  std::error_code ec;
  fs::create_symlink(target, link_path(letter), ec);
  if (ec)
    ADD_FAILURE() << "cannot link drive " << letter << ": " << ec.message();
}

void TempPrefix::unmap_drive(char letter) const {
  std::error_code ec;
  fs::remove(link_path(letter), ec);
}

std::string TempPrefix::link_path(char letter) const {
  // Upper-case letters are lowered; for example, 'D' gives <prefix>/dosdevices/d:.
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  return prefix_ + "/dosdevices/" + lower + ":";
}

void TempPrefix::restart() const {
  os::machine_stop();
  if (os::machine_start() != 0)
    ADD_FAILURE() << "machine_start failed on " << prefix_;
}

std::string TempPrefix::win_path(std::string_view name) {
  // The same file that host_path finds under drive_c.
  return "C:\\" + std::string(name);
}

std::string TempPrefix::host_path(std::string_view name) const {
  return prefix_ + "/drive_c/" + std::string(name);
}

void TempPrefix::write(std::string_view name, std::string_view bytes) const {
  write_host_file(host_path(name), bytes);
}

std::string TempPrefix::read(std::string_view name) const {
  return read_host_file(host_path(name));
}

void write_host_file(const std::string& path, std::string_view bytes, bool executable) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
      ADD_FAILURE() << "cannot write " << path;
  }
  if (executable)
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
}

std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void make_host_dirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec)
    ADD_FAILURE() << "cannot make " << path << ": " << ec.message();
}

} // namespace test_support
