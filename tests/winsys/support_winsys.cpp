/*
 * Runs the window system on the headless device and supplies reference checks. Session builds
 * prefix, archive, parsed script and device, starts the window system directly or through the
 * named layer, and fills the colour table; its destructor undoes this in reverse. WriteCounter
 * swaps the blit pointers for counting wrappers that still forward every call. paint_reference
 * builds the expected frame independently, and compare_frames reports how a screen differs from
 * it.
 */
#include "winsys/support_winsys.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/box_font.h"
#include "foundation/archive.h"
#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/script.h"
#include "platform/video.h"
#include "winsys/named_window.h"
#include "winsys/window_manager.h"

namespace winsys_test {

// Raised by count_idle_end on each idle end of the headless run; nothing here resets it.
int Session::idle_ends = 0;

namespace {

int set_mode_640() {
  return video_init(SCREEN_W, SCREEN_H, 8);
}

void count_idle_end(int) {
  ++Session::idle_ends;
}

} // namespace

Session::Session(unsigned init_flags, const std::string& script_text)
    : Session(init_flags, script_text, false) {}

Session::Session(unsigned init_flags, const std::string& script_text, bool named) : named_(named) {
  prefix_ = std::make_unique<test_support::TempPrefix>();
  // font0.fon: 6 x 9 hollow boxes.
  prefix_->write("font0.fon", test_support::box_font(9));
  EXPECT_GE(arc_open(nullptr, nullptr, "C:\\"), 0);
  Script script;
  std::string error;
  EXPECT_TRUE(script_parse(script_text, "test.script", script, error)) << error;
  headless_start(std::move(script));
  headless_set_end(count_idle_end);
  win_set_title("winsys test");
  start_result_ =
      named ? (named_win_start(1, init_flags) == 1 ? 0 : -1) : win_start(set_mode_640, init_flags);
  EXPECT_EQ(start_result_, 0);
  // No color.pal here: a colour cube and a grey ramp for the colour table,
  // so that the system colours and the built-in cursor (coloured through
  // the table when it is installed) are real colours.
  build_cube_palette();
  EXPECT_EQ(pointer_set_image(nullptr, 0, 0, 0, 0, 0, 0), 0);
}

void build_cube_palette() {
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    // Entries 0 to 215 form the cube with levels 0, 51, ... 255; entry 215 is 5 * 51 = 255 in all
    // three, white. Entries 216 to 255 form the grey ramp: 216 gives 0, and 255 gives 39 * 255 /
    // 39 = 255. Below 216 grey is negative but unused.
    const int grey = (i - 216) * 255 / 39;
    palette[3 * i] = static_cast<std::uint8_t>(i < 216 ? i / 36 * 51 : grey);
    palette[3 * i + 1] = static_cast<std::uint8_t>(i < 216 ? i / 6 % 6 * 51 : grey);
    palette[3 * i + 2] = static_cast<std::uint8_t>(i < 216 ? i % 6 * 51 : grey);
  }
  EXPECT_EQ(color_build_table(palette.data(), nullptr), 0);
}

Session::~Session() {
  if (named_)
    named_win_stop();
  else
    win_stop();
  headless_stop();
  // The archive opened in the constructor is closed before the prefix holding its files is
  // deleted.
  arc_close_all();
  prefix_.reset();
}

const std::vector<std::uint8_t>& screen_pixels() {
  return headless_screen().pixels;
}

namespace {

// One count per screen pixel, shared file-wide by every WriteCounter.
std::vector<int> write_counts(SCREEN_W* SCREEN_H);
int outside_writes = 0;
ScreenBlitFn real_screen_blit = nullptr;
ScreenBlitFn real_cursor_blit = nullptr;

// A non-positive w or h counts nothing. Each off-screen pixel adds to outside_writes instead.
void count(int w, int h, int dx, int dy) {
  for (int y = dy; y < dy + h; ++y) {
    for (int x = dx; x < dx + w; ++x) {
      if (x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H)
        ++outside_writes;
      else
        ++write_counts[static_cast<std::size_t>(y * SCREEN_W + x)];
    }
  }
}

void counting_screen_blit(const std::uint8_t* buffer, int pitch, int buffer_height, int sx, int sy, int w,
                          int h, int dx, int dy) {
  count(w, h, dx, dy);
  real_screen_blit(buffer, pitch, buffer_height, sx, sy, w, h, dx, dy);
}

void counting_cursor_blit(const std::uint8_t* buffer, int pitch, int buffer_height, int sx, int sy, int w,
                          int h, int dx, int dy) {
  // The cursor's blit may reach past the screen's edges; only what lands
  // on it is a write.
  int csx = sx, csy = sy, cw = w, ch = h, cdx = dx, cdy = dy;
  // Clipping works on copies, so the real blitter still gets the caller's arguments unchanged.
  if (screen_clip(&csx, &csy, &cw, &ch, &cdx, &cdy))
    count(cw, ch, cdx, cdy);
  real_cursor_blit(buffer, pitch, buffer_height, sx, sy, w, h, dx, dy);
}

} // namespace

WriteCounter::WriteCounter() {
  // The real pointers are saved before being replaced; the destructor puts them back.
  real_screen_blit = screen_blit;
  real_cursor_blit = cursor_blit;
  screen_blit = counting_screen_blit;
  cursor_blit = counting_cursor_blit;
  reset();
}

WriteCounter::~WriteCounter() {
  screen_blit = real_screen_blit;
  cursor_blit = real_cursor_blit;
}

void WriteCounter::reset() {
  std::fill(write_counts.begin(), write_counts.end(), 0);
  outside_writes = 0;
}

int WriteCounter::at(int x, int y) const {
  return write_counts[static_cast<std::size_t>(y * SCREEN_W + x)];
}

int WriteCounter::outside() const {
  return outside_writes;
}

std::vector<std::uint8_t> paint_reference(const std::vector<ModelWindow>& stack, std::uint8_t background,
                                          bool keyed, bool with_cursor) {
  std::vector<std::uint8_t> frame(SCREEN_W * SCREEN_H, background);
  for (const ModelWindow& w : stack) {
    if (w.hidden)
      continue;
    const int width = w.rect.right - w.rect.left + 1;
    for (int y = w.rect.top; y <= w.rect.bottom; ++y) {
      for (int x = w.rect.left; x <= w.rect.right; ++x) {
        if (x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H)
          continue;
        // Later windows in the stack cover earlier ones. In a window with left 10 and right 19,
        // screen column 12 of row top + 3 is read from index 3 * 10 + 2 = 32.
        const std::uint8_t p =
            w.pixels[static_cast<std::size_t>((y - w.rect.top) * width + (x - w.rect.left))];
        if (keyed && w.transparent && p == 0)
          continue;
        frame[static_cast<std::size_t>(y * SCREEN_W + x)] = p;
      }
    }
  }
  // The cursor comes from the live pointer state, not the model. Pixels off the screen or equal to
  // the shape's transparent index are skipped.
  if (with_cursor && pointer_is_hidden() == 0) {
    const PointerShape shape = pointer_shape();
    Rect r{};
    pointer_rect(&r);
    for (int y = 0; y < shape.height; ++y) {
      for (int x = 0; x < shape.width; ++x) {
        const int sx = r.left + x, sy = r.top + y;
        const std::uint8_t p = shape.image[y * shape.pitch + x];
        if (sx < 0 || sy < 0 || sx >= SCREEN_W || sy >= SCREEN_H || p == shape.transparent)
          continue;
        frame[static_cast<std::size_t>(sy * SCREEN_W + sx)] = p;
      }
    }
  }
  return frame;
}

std::string compare_frames(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& got) {
  if (got.size() != expected.size())
    return "screen size " + std::to_string(got.size()) + ", expected " + std::to_string(expected.size());
  std::ostringstream out;
  int differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != got[i]) {
      // Every differing pixel is counted; only the first five are described.
      if (++differing <= 5)
        out << " (" << i % SCREEN_W << "," << i / SCREEN_W << "): expected " << int{expected[i]} << " got "
            << int{got[i]} << ";";
    }
  }
  if (differing == 0)
    return "";
  return std::to_string(differing) + " pixels differ:" + out.str();
}

std::vector<int> run_script(int extra) {
  std::vector<int> codes;
  int after = 0;
  // `after` grows on each pass made once the script is done, so exactly `extra` such passes run,
  // each still calling input_get. With extra 0 the loop never runs, and the 100000 cap ends a
  // script that never finishes.
  for (int pass = 0; pass < 100000 && after < extra; ++pass) {
    if (headless_script_done())
      ++after;
    const int code = input_get();
    if (code != INPUT_NONE && code != INPUT_MOUSE)
      codes.push_back(code);
  }
  return codes;
}

} // namespace winsys_test
