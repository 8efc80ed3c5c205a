// The window system on the headless device for tests: a throw-away prefix
// (the title mutex lives there), an empty archive over the working
// directory, a 640 x 480 display in memory and a script for the mouse and
// keys. Also an independent model of what the screen must show: every
// visible window painted bottom to top, then the cursor.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "platform/rect.h"

namespace winsys_test {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

// Starts the headless device with `script` (script text, may be empty) and
// the window system with `init_flags`; stops both in the destructor.
class Session {
public:
  explicit Session(unsigned init_flags = 0, const std::string& script = "");
  // With `named`, the named-window layer starts the window system (mode 1,
  // 640 x 480) and stops it.
  Session(unsigned init_flags, const std::string& script, bool named);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  int start_result() const { return start_result_; }
  // The prefix whose C:\ the archive layer reads files from.
  const test_support::TempPrefix& prefix() const { return *prefix_; }
  // Times the idle end of the headless run was asked for.
  static int idle_ends;

private:
  std::unique_ptr<test_support::TempPrefix> prefix_;
  int start_result_ = -1;
  bool named_ = false;
};

// The headless display's 640 x 480 palette indices.
const std::vector<std::uint8_t>& screen_pixels();

// Counts the pixels written through screen_blit and the cursor's blitter
// (and still forwards them to the real ones) while it lives.
class WriteCounter {
public:
  WriteCounter();
  ~WriteCounter();
  WriteCounter(const WriteCounter&) = delete;
  WriteCounter& operator=(const WriteCounter&) = delete;
  void reset();
  // Writes of pixel (x, y) since the last reset; out-of-screen writes are
  // counted in `outside`.
  int at(int x, int y) const;
  int outside() const;
};

// One window as the model knows it: its place and a copy of its pixels.
struct ModelWindow {
  int id = 0;
  Rect rect{};
  bool hidden = false;
  bool on_top = false;
  bool transparent = false;
  bool no_raise = false;
  bool align = false;               // WIN_ALIGN_X4
  std::vector<std::uint8_t> pixels; // width x height
};

// The painter's reference: background colour, then each window of
// `stack` (bottom first) that is visible; index 0 of a transparent window
// shows what is below when `keyed`. Then the cursor's opaque pixels, when
// it is shown.
std::vector<std::uint8_t> paint_reference(const std::vector<ModelWindow>& stack, std::uint8_t background,
                                          bool keyed, bool with_cursor);

// The first few differing pixels as a failure message ("" when equal).
std::string compare_frames(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& got);

// Runs input passes until the script is used up, then `extra` more;
// returns every code input_get gave (INPUT_NONE and INPUT_MOUSE left out).
std::vector<int> run_script(int extra = 5);

// Builds the colour table over a 6x6x6 colour cube and a grey ramp, the
// palette every window-system test draws with.
void build_cube_palette();

} // namespace winsys_test
