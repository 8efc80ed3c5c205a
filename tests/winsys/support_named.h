// The named-window layer started on the headless device: a throw-away
// machine with a proportional bitmap font file, named_win_start with the
// 640 x 480 mode, and a colour table over a colour cube. Also an independent
// rendering of that font's text for pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_prefix.h"

namespace named_test {

constexpr int FONT_HEIGHT = 5;
constexpr int FONT_SPACING = 1;

// Width of a glyph of the test font: 'i' and 'l' 1, 'm' and 'w' 5, other
// letters and digits 3, ' ' 2; characters outside are absent (width 0).
int glyph_width(char c);
// Whether pixel (x, y) of the glyph is set.
bool glyph_ink(char c, int x, int y);

// The text drawn by a plain loop: every glyph followed by the spacing, ink
// in `ink`, background 0. width = sum of (glyph width + spacing).
struct TextPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};
TextPicture render_text(const std::string& text, std::uint8_t ink);

class NamedSession {
public:
  // `font` is the content of font0.fon (the test font by default).
  explicit NamedSession(const std::string& script = "", const std::string& font = "");
  ~NamedSession();
  NamedSession(const NamedSession&) = delete;
  NamedSession& operator=(const NamedSession&) = delete;
  int start_result() const { return start_result_; }
  test_support::TempPrefix& prefix() { return *prefix_; }

private:
  std::unique_ptr<test_support::TempPrefix> prefix_;
  int start_result_ = 0;
};

// The test font's file bytes.
std::string font_file();

} // namespace named_test
