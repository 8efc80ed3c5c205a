// The installer's screens on the headless device: a throw-away machine
// whose C:\ holds the settings file and two bitmap fonts (body and title),
// the window system started through the named-window layer over a colour
// cube, a full-screen "Main" window painted with a known pattern, install
// types and drives set up directly, and a front end that records the
// installer's messages instead of showing them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_prefix.h"

namespace screens_test {

inline constexpr int SCREEN_W = 640;
inline constexpr int SCREEN_H = 480;
// Glyph heights of font0.fon (body) and font1.fon (title).
inline constexpr int BODY_FONT_HEIGHT = 9;
inline constexpr int TITLE_FONT_HEIGHT = 14;
// Free space of the drives offered, C: and up.
inline constexpr std::uint32_t DRIVE_C_FREE = 500'000'000;
inline constexpr std::uint32_t DRIVE_D_FREE = 200'000'000;
inline constexpr std::uint32_t DRIVE_E_FREE = 150'000'000;
inline constexpr std::uint32_t DRIVE_F_FREE = 120'000'000;

struct ScreenSetup {
  std::vector<std::int32_t> type_sizes{1'000'000, 1'000'000}; // one install type each
  int rows = 3;
  int drives = 2; // C: and D:, up to 4                                               // InstallTypesDisplay
  std::string script;         // headless input
  std::string extra_settings; // more settings lines
};

class Screens {
public:
  explicit Screens(const ScreenSetup& setup);
  ~Screens();
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  const test_support::TempPrefix& prefix() const { return *prefix_; }
  // A file the script may write its shots to.
  std::string shot_path(const std::string& name) const;
  // Times the headless run went idle with the screen still waiting.
  static int idle_ends;
  // The messages the installer showed.
  static std::vector<std::string> messages;

private:
  std::unique_ptr<test_support::TempPrefix> prefix_;
};

// The Main window's pattern: every palette index occurs.
std::uint8_t background_at(int x, int y);
// The headless display's palette indices.
const std::vector<std::uint8_t>& screen();

// The focus ring's current control at every input pass, consecutive
// repeats dropped, with the screen as it was when the control became
// current and the cursor's place then; recorded while a Screens lives.
struct FocusFrame {
  std::string name;
  std::vector<std::uint8_t> pixels;
  int cursor_left = 0, cursor_top = 0, cursor_right = -1, cursor_bottom = -1;
  bool under_cursor(int x, int y) const {
    return x >= cursor_left && x <= cursor_right && y >= cursor_top && y <= cursor_bottom;
  }
};
const std::vector<FocusFrame>& focus_frames();
// Only the names of focus_frames.
std::vector<std::string> focus_trace();

// The width in pixels of `text` in the body font: each glyph 6 pixels and
// one of spacing.
int body_text_width(const std::string& text);

} // namespace screens_test
