// Small databases for the menu, made by the tests: BMP, icon and PE images
// written here byte by byte, packed with datpack onto a disc directory that
// is drive D: of a fresh prefix, and the program run on it headless.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/temp_prefix.h"

namespace autorun_test {

namespace fs = std::filesystem;

// The palette of every fixture picture: entry i is (i, 3i mod 256, 255 - i),
// 256 distinct colours.
std::array<std::uint8_t, 768> fixture_palette();
std::uint32_t fixture_rgb(int index); // 0xRRGGBB

// A BMP file: `bits` 1, 4 or 8, `colours` table entries taken from
// `palette` (768 bytes), pixels from index(x, y), bottom-up rows unless
// top_down. `used` is written as biClrUsed.
std::string bmp(int width, int height, int bits, const std::array<std::uint8_t, 768>& palette, int colours,
                const std::function<int(int, int)>& index, bool top_down = false, std::uint32_t used = 0);
// An 8-bit picture in the fixture palette.
std::string fixture_bmp(int width, int height, const std::function<int(int, int)>& index);

// An icon file of one image: 8 bits with `palette`'s first 256 colours or
// 32 bits (colour from rgba(x, y)), with the AND mask from masked(x, y).
std::string icon_8bit(int size, const std::function<int(int, int)>& index,
                      const std::function<bool(int, int)>& masked);

// A PE image (PE32) with one section holding a version resource whose
// product version is (most, least).
std::string pe_with_version(std::uint32_t most, std::uint32_t least);

struct RunResult {
  int status = -1;
  std::string output;
};

// A prefix whose drive D: holds the disc directory with the autorun.
class MenuDisc {
public:
  MenuDisc();
  const test_support::TempPrefix& prefix() const { return prefix_; }
  const fs::path& disc() const { return disc_; }
  fs::path log_path() const { return fs::path(prefix_.host_dir()) / "programs.log"; }
  std::string log() const;
  // The log once it has `lines` lines (programs the menu does not wait for
  // may still be running when it ends), or as it is after ten seconds.
  std::string log_lines(int lines) const;

  // Members of AUTORUN.DAT; AUTORUN.INI is one of them.
  std::map<std::string, std::string> members;
  // Packs the members, and puts the program (as autorun.exe) and the
  // stand-in (as setup.exe) on the disc.
  void build() const;
  // Runs autorun.exe from the disc with `script` (headless) and `options`.
  RunResult run(const std::string& script, const std::string& options = "") const;
  // The emulated Windows (win95, nt40, win2k ...) and an administrator or not.
  void set_windows(const char* version, bool administrator = true) const;

private:
  test_support::TempPrefix prefix_;
  fs::path disc_;
};

// Runs a shell command, collecting standard output and error.
RunResult shell(const std::string& command);

// The standard fixture: a 300 x 380 background, five buttons of 100 x 30 at
// the default places with four looks each; Registry Executable game.exe,
// Title "Duskfen Test"; every [Strings] text is its own key name (so
// "ErrTitle: ErrRegPath" shows which box came).
std::map<std::string, std::string> standard_members(const std::string& extra_ini = "");
inline constexpr int BG_WIDTH = 300;
inline constexpr int BG_HEIGHT = 380;
inline constexpr int BUTTON_W = 100;
inline constexpr int BUTTON_H = 30;
int background_index(int x, int y);
// Button b (0 Install, 1 Play, 2 Uninstall, 3 Exit, 4 ViewReadme, 5
// InstallDX), look k (0 normal, 1 selected, 2 disabled, 3 focus).
int look_index(int button, int look, int x, int y);

} // namespace autorun_test
