// Showing a 640x480 8-bit frame on a real window (run under a display, e.g.
// xvfb-run -a -s '-screen 0 1024x768x24' build/bench/bench_present), side by
// side:
// - Device: the SDL device's own present (pixel_convert_xrgb into a
//   streaming texture, copied by the renderer, shown);
// - SdlBlit: SDL_BlitSurface from an 8-bit surface to the window surface,
//   then SDL_UpdateWindowSurface(Rects);
// - WindowSurface: pixel_convert_xrgb into the window surface, then
//   SDL_UpdateWindowSurface(Rects).
// The whole frame, and a 200x40 rectangle (a button's worth). Without a
// display the benchmarks report that and skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_present_probe.h"

namespace {

constexpr int width = 640;
constexpr int height = 480;

struct Frame {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(width * height);
  std::uint32_t palette[256];
  std::uint8_t rgb[768];
  Frame() {
    for (int i = 0; i < width * height; ++i) {
      pixels[i] = static_cast<std::uint8_t>((i % width) ^ (i / width));
    }
    for (int i = 0; i < 256; ++i) {
      rgb[3 * i] = static_cast<std::uint8_t>(i);
      rgb[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
      rgb[3 * i + 2] = static_cast<std::uint8_t>(i * 3);
      palette[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    }
  }
};

const Frame frame;

struct Area {
  int left, top, w, h;
};
constexpr Area whole{0, 0, width, height};
constexpr Area button{100, 100, 200, 40};

// The SDL device is opened once for the whole run: the display server
// allows a process only so many connections made and dropped.
std::string device_error;
bool device_open = false;

void device_present(benchmark::State& state, Area area) {
  if (!device_open) {
    state.SkipWithError(device_error.c_str());
    return;
  }
  const Device& d = device();
  DeviceSurface surface{};
  d.surface_lock(&surface);
  d.surface_unlock(0, 0, width - 1, height - 1);
  sdl_present_now();
  for (auto _ : state) {
    d.surface_lock(&surface);
    d.surface_unlock(area.left, area.top, area.left + area.w - 1, area.top + area.h - 1);
    sdl_present_now();
  }
}

// An input pass that follows a change on the screen, as a copy loop that
// moves its progress bar and calls input_get for every block does: the
// device shows the change at most once a display refresh, so the pass does
// not wait for the display.
void BM_InputPass_AfterChange_Device(benchmark::State& state) {
  if (!device_open) {
    state.SkipWithError(device_error.c_str());
    return;
  }
  const Device& d = device();
  DeviceSurface surface{};
  int x = 0;
  for (auto _ : state) {
    d.surface_lock(&surface);
    surface.pixels[300 * surface.pitch + x] ^= 0xFF;
    d.surface_unlock(x, 300, x, 300);
    x = (x + 1) % width;
    d.message_pass();
  }
}
BENCHMARK(BM_InputPass_AfterChange_Device)->Unit(benchmark::kMicrosecond);

void open_device() {
  SdlOptions options;
  options.window = true;
  if (!sdl_start(std::move(options), device_error)) {
    return;
  }
  const Device& d = device();
  if (d.window_create("present") != 0 || d.display_open(width, height) != 0) {
    device_error = "the device's display cannot be opened";
    return;
  }
  d.palette_set(frame.rgb);
  DeviceSurface surface{};
  if (d.surface_lock(&surface) == SurfaceLock::ok) {
    for (int y = 0; y < height; ++y) {
      std::copy_n(&frame.pixels[y * width], width, surface.pixels + y * surface.pitch);
    }
  }
  d.surface_unlock(0, 0, width - 1, height - 1);
  device_open = true;
}

void probe_present(benchmark::State& state, PresentWay way, Area area) {
  std::string error;
  PresentProbe* probe = present_probe_open(way, width, height, error);
  if (!probe) {
    state.SkipWithError(error.c_str());
    return;
  }
  present_probe_frame(probe, frame.pixels.data(), frame.palette, 0, 0, width, height);
  for (auto _ : state) {
    present_probe_frame(probe, frame.pixels.data(), frame.palette, area.left, area.top, area.w, area.h);
  }
  present_probe_close(probe);
}

void BM_Present_Frame_Device(benchmark::State& state) {
  device_present(state, whole);
}
void BM_Present_Frame_SdlBlit(benchmark::State& state) {
  probe_present(state, PresentWay::sdl_blit, whole);
}
void BM_Present_Frame_WindowSurface(benchmark::State& state) {
  probe_present(state, PresentWay::window_surface, whole);
}
void BM_Present_Rect_Device(benchmark::State& state) {
  device_present(state, button);
}
void BM_Present_Rect_SdlBlit(benchmark::State& state) {
  probe_present(state, PresentWay::sdl_blit, button);
}
void BM_Present_Rect_WindowSurface(benchmark::State& state) {
  probe_present(state, PresentWay::window_surface, button);
}

BENCHMARK(BM_Present_Frame_Device)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_Frame_SdlBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_Frame_WindowSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_Rect_Device)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_Rect_SdlBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_Rect_WindowSurface)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  open_device();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sdl_stop();
  return 0;
}
