/*
 * Sets up one temporary Wine prefix per object. The constructor saves any WINEPREFIX, creates a
 * unique directory, points WINEPREFIX at its "prefix" subdirectory and restarts the machine there.
 * The destructor undoes these steps in reverse order. Host-side file access maps a name straight
 * under drive_c, so it never goes through os/.
 */
#include "foundation/support_temp_machine.h"

#include "os/machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace test_support {

TempMachine::TempMachine() {
  if (const char* old = std::getenv("WINEPREFIX")) {
    had_prefix_ = true;
    saved_prefix_ = old;
  }
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "foundation-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's own writable buffer. On failure
  // root_ stays empty and WINEPREFIX is left untouched, so the destructor removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
    return;
  }
  root_ = pattern;
  setenv("WINEPREFIX", (root_ + "/prefix").c_str(), 1);
  // The machine is stopped first so that machine_start reads the WINEPREFIX that was just set.
  os::machine_stop();
  if (os::machine_start() != 0)
    ADD_FAILURE() << "machine_start failed in " << root_;
}

TempMachine::~TempMachine() {
  // The machine stops before WINEPREFIX is restored and before the directory tree is deleted
  // beneath it.
  os::machine_stop();
  if (had_prefix_)
    setenv("WINEPREFIX", saved_prefix_.c_str(), 1);
  else
    unsetenv("WINEPREFIX");
  std::error_code ec;
  if (!root_.empty())
    fs::remove_all(root_, ec);
}

// The name is appended as given, with no separator translation.
std::string TempMachine::win_path(std::string_view name) {
  return "C:\\" + std::string(name);
}

std::string TempMachine::host_path(std::string_view name) const {
  return root_ + "/prefix/drive_c/" + std::string(name);
}

void TempMachine::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(host_path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    ADD_FAILURE() << "cannot write " << host_path(name);
}

std::string TempMachine::read(std::string_view name) const {
  std::ifstream in(host_path(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << host_path(name);
    // An unreadable file gives an empty string, which differs from an empty file only by the
    // recorded failure.
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace test_support
