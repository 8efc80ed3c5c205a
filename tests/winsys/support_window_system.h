// A started window system on the platform tests' fake device: a machine
// with a one-glyph bitmap font, the title set, win_start with a 640 x 480
// mode, a known palette, and the screen read back from the fake surface.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/support_fonts.h"
#include "platform/rect.h"

namespace test_support {

inline constexpr int SCREEN_W = 640;
inline constexpr int SCREEN_H = 480;
// The test font: glyph '#' is a solid 3 x 5 block, ' ' a blank 2 x 5,
// spacing 1, line height 5.
inline constexpr int GLYPH_W = 3;
inline constexpr int GLYPH_H = 5;

int mode_640();

class WindowSystem : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // The init flags SetUp starts with.
  virtual unsigned start_flags() const { return 0; }

  // Font files and title, as a start needs them; returns win_start's result.
  int start(unsigned flags);

  static std::uint8_t screen_at(int x, int y);
  static std::vector<std::uint8_t> screen();
  // Places the hot spot (absolute, as a script does) with the given raw
  // buttons (bit 0 left, bit 1 right) and polls the mouse once.
  static void mouse(int x, int y, unsigned buttons);
  // mouse() and then one input cycle of the buttons.
  static int mouse_cycle(int x, int y, unsigned buttons);

  FontFiles files;
};

} // namespace test_support
