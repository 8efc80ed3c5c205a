// The window system's composition on the headless device, side by side with
// memcpy: a full-screen refresh of eight overlapping windows (one of them
// transparent) with the cursor shown, against memcpy of one 640x480 frame;
// and moving a 300x200 window one step, against memcpy of the pixels that
// change (the window at its new place and the strips of the old place it
// uncovers), row by row as the refresh copies them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "throwaway_machine.h"
#include "winsys/window_manager.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int MOVER_W = 300, MOVER_H = 200, STEP = 4;

int set_mode() {
  return video_init(W, H, 8);
}

// A one-glyph bitmap font: the window system starts only with a font.
std::vector<std::uint8_t> tiny_font() {
  std::vector<std::uint8_t> bytes(20 + 8 + 8, 0);
  bytes[0] = 1;  // one glyph
  bytes[4] = 8;  // height
  bytes[20] = 8; // width 8, offset 0; 8 rows of one byte follow
  return bytes;
}

// Starts the window system with `init_flags`; false when it cannot.
bool start(unsigned init_flags) {
  headless_start(Script{});
  headless_set_end([](int) {});
  win_set_title("bench_winsys");
  return win_start(set_mode, init_flags) == 0;
}

void stop() {
  win_stop();
  headless_stop();
}

// Eight windows over most of the screen, overlapping; the fourth is
// transparent (index 0 in a checkerboard of 8x8 cells). The cursor is shown
// over them.
void make_stack() {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> byte(1, 255);
  const Rect places[8] = {{0, 0, 399, 299},     {200, 40, 639, 359},  {60, 180, 459, 479},
                          {120, 100, 519, 399}, {400, 250, 639, 479}, {20, 300, 259, 459},
                          {300, 0, 599, 149},   {240, 200, 439, 329}};
  for (int i = 0; i < 8; ++i) {
    const Rect& r = places[i];
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    const int id = win_create(r.left, r.top, w, h, 0, i == 3 ? WIN_TRANSPARENT : 0u);
    std::uint8_t* buffer = win_get_buffer(id);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        buffer[y * w + x] = i == 3 && (x / 8 + y / 8) % 2 == 0 ? 0 : static_cast<std::uint8_t>(byte(rng));
    win_redraw(id);
  }
  pointer_set_hidden(0);
  pointer_inject(-40, -30, 0);
}

void full_refresh(benchmark::State& state, unsigned init_flags, bool double_buffered) {
  if (!start(init_flags)) {
    state.SkipWithError("the window system did not start");
    stop();
    return;
  }
  win_set_double_buffering(double_buffered ? 1 : 0);
  make_stack();
  const Rect screen{0, 0, W - 1, H - 1};
  for (auto _ : state) {
    win_refresh_screen(screen);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * W * H);
  stop();
}

void BM_WinRefreshFull_DoubleBuffered(benchmark::State& state) {
  full_refresh(state, WIN_INIT_BUFFER, true);
}
void BM_WinRefreshFull_Direct(benchmark::State& state) {
  full_refresh(state, WIN_INIT_BUFFER, false);
}

void BM_memcpy_screen_frame(benchmark::State& state) {
  std::vector<std::uint8_t> source(W * H, 7), destination(W * H);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * W * H);
}

// The 300x200 window on top of the stack steps right and back left by
// STEP pixels, one move per iteration.
void move_window(benchmark::State& state, bool double_buffered) {
  if (!start(WIN_INIT_BUFFER)) {
    state.SkipWithError("the window system did not start");
    stop();
    return;
  }
  win_set_double_buffering(double_buffered ? 1 : 0);
  make_stack();
  const int id = win_create(150, 120, MOVER_W, MOVER_H, 0, 0);
  std::uint8_t* buffer = win_get_buffer(id);
  for (int i = 0; i < MOVER_W * MOVER_H; ++i)
    buffer[i] = static_cast<std::uint8_t>(1 + i % 251);
  win_redraw(id);
  pointer_inject(-300, -300, 0); // the cursor in the corner, away from the window
  int x = 150, dx = STEP;
  for (auto _ : state) {
    x += dx;
    dx = -dx;
    win_move(id, x, 120);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MOVER_W * MOVER_H);
  stop();
}

void BM_WinMove300x200(benchmark::State& state) {
  move_window(state, false);
}
void BM_WinMove300x200_DoubleBuffered(benchmark::State& state) {
  move_window(state, true);
}

// memcpy of what a one-step move changes: the 300x200 window at its new
// place and the STEP-wide strip of the old place it uncovers, row by row.
void BM_memcpy_moved_area(benchmark::State& state) {
  std::vector<std::uint8_t> source(W * H, 9), destination(W * H);
  for (auto _ : state) {
    for (int y = 120; y < 120 + MOVER_H; ++y)
      std::memcpy(&destination[y * W + 154], &source[y * W + 154], MOVER_W);
    for (int y = 120; y < 120 + MOVER_H; ++y)
      std::memcpy(&destination[y * W + 150], &source[y * W + 150], STEP);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MOVER_W * MOVER_H);
}

} // namespace

BENCHMARK(BM_WinRefreshFull_DoubleBuffered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WinRefreshFull_Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_screen_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WinMove300x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WinMove300x200_DoubleBuffered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_moved_area)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return run_benchmarks_on_throwaway_machine(argc, argv, "bench-winsys", tiny_font());
}
