// The blit primitives on a full 640x480 frame, side by side with the C
// library's memcpy and memset of the same bytes, and the 8-bit to XRGB8888
// conversion beside memcpy of the converted frame's bytes and SDL's own
// 8-bit to 32-bit surface blit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/blit.h"
#include "platform/pixel_convert.h"

#if DISC_BENCH_SDL
#include <SDL2/SDL.h>
#endif

namespace {

// One byte per pixel: a 640x480 8-bit frame is 307,200 bytes, and every benchmark here moves
// exactly that many source pixels.
constexpr int frame_width = 640, frame_height = 480, frame_bytes = frame_width * frame_height;

// A frame-sized buffer whose `at(offset)` lies `offset` bytes past a 64-byte
// boundary.
struct Frame {
  // The 128 spare bytes hold the up-to-63 bytes skipped to reach a 64-byte boundary plus the small
  // offsets asked of `at`.
  explicit Frame(std::size_t bytes) : storage(bytes + 128) {}
  std::uint8_t* at(std::size_t offset) {
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    // The gap to the next boundary, kept at 0 when already aligned: base % 64 == 10 gives 54, base
    // % 64 == 0 gives (64 - 0) % 64 == 0.
    return storage.data() + ((64 - base % 64) % 64) + offset;
  }
  std::vector<std::uint8_t> storage;
};

// A picture with a quarter of its pixels transparent (0), in runs, as a
// sprite or a cursor has them.
Frame picture(int zero_percent) {
  Frame frame(frame_bytes);
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> byte(1, 255), percent(0, 99);
  // Pixels are decided in blocks of 16, each block wholly zero with probability zero_percent /
  // 100, so transparency comes in runs; the fixed seed makes every run see the same picture.
  for (std::size_t i = 0; i < frame.storage.size(); i += 16) {
    const bool clear = percent(rng) < zero_percent;
    for (std::size_t k = i; k < i + 16 && k < frame.storage.size(); ++k)
      frame.storage[k] = clear ? 0 : static_cast<std::uint8_t>(byte(rng));
  }
  return frame;
}

// Plain turns the SIMD switch off; SSE2 and AVX2 turn it on and hand the chosen path to
// blit_simd_cap. Each benchmark calls this before its loop.
void use_path(BlitSimd path) {
  mmx_enable(path == BlitSimd::plain ? 0 : 1);
  blit_simd_cap(path);
}

// Multiplied by the iteration count so the library reports throughput in bytes per second.
void set_bytes(benchmark::State& state, std::int64_t per_iteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * per_iteration);
}

void BM_memcpy_frame(benchmark::State& state) {
  Frame source = picture(0), destination(frame_bytes);
  for (auto _ : state) {
    // Only the destination is misaligned by range(0); the source stays on a 64-byte boundary,
    // matching the blit runs.
    std::memcpy(destination.at(state.range(0)), source.at(0), frame_bytes);
    // Forces the stores to be treated as observable so the copy is not dropped as dead.
    benchmark::ClobberMemory();
  }
  set_bytes(state, frame_bytes);
}

// range(0): the destination's offset from a 64-byte boundary; range(1): the
// path (0 plain, 1 SSE2, 2 AVX2).
void BM_blit_copy(benchmark::State& state) {
  // range(1) is cast straight to the enum, so 0, 1 and 2 must match BlitSimd's plain, SSE2 and
  // AVX2 values.
  use_path(static_cast<BlitSimd>(state.range(1)));
  Frame source = picture(0), destination(frame_bytes);
  for (auto _ : state) {
    blit_copy(source.at(0), frame_width, frame_height, frame_width, destination.at(state.range(0)),
              frame_width);
    benchmark::ClobberMemory();
  }
  set_bytes(state, frame_bytes);
}

void BM_blit_copy_keyed(benchmark::State& state) {
  use_path(static_cast<BlitSimd>(state.range(1)));
  // About a quarter of the source is key colour 0, which the keyed copy skips.
  Frame source = picture(25), destination(frame_bytes);
  for (auto _ : state) {
    blit_copy_keyed(source.at(0), frame_width, frame_height, frame_width, destination.at(state.range(0)),
                    frame_width);
    benchmark::ClobberMemory();
  }
  set_bytes(state, frame_bytes);
}

void BM_memset_frame(benchmark::State& state) {
  Frame destination(frame_bytes);
  for (auto _ : state) {
    std::memset(destination.at(state.range(0)), 0x5A, frame_bytes);
    benchmark::ClobberMemory();
  }
  set_bytes(state, frame_bytes);
}

void BM_blit_fill(benchmark::State& state) {
  use_path(static_cast<BlitSimd>(state.range(1)));
  Frame destination(frame_bytes);
  for (auto _ : state) {
    // Same fill byte as the memset run, so the two fill identical bytes.
    blit_fill(destination.at(state.range(0)), frame_width, frame_height, frame_width, 0x5A);
    benchmark::ClobberMemory();
  }
  set_bytes(state, frame_bytes);
}

// Three paths times eight offsets gives 24 runs per benchmark, AVX2 first.
void every_alignment(benchmark::internal::Benchmark* b) {
  b->ArgNames({"align", "path"});
  for (int path : {2, 1, 0})
    for (int align = 0; align < 8; ++align)
      b->Args({align, path});
}

// DenseRange(0, 7) runs offsets 0 through 7, the same offsets the blit runs use.
BENCHMARK(BM_memcpy_frame)->ArgName("align")->DenseRange(0, 7);
BENCHMARK(BM_blit_copy)->Apply(every_alignment);
BENCHMARK(BM_blit_copy_keyed)->Apply(every_alignment);
BENCHMARK(BM_memset_frame)->ArgName("align")->DenseRange(0, 7);
BENCHMARK(BM_blit_fill)->Apply(every_alignment);

// The top byte is masked off so each entry is a valid XRGB8888 value with its unused byte 0.
std::vector<std::uint32_t> bench_palette() {
  std::vector<std::uint32_t> palette(256);
  std::mt19937 rng(2);
  for (auto& entry : palette)
    entry = rng() & 0x00FFFFFFu;
  return palette;
}

// Four bytes per converted pixel: 307,200 * 4 = 1,228,800 bytes.
constexpr int true_colour_bytes = frame_bytes * 4;

void BM_memcpy_frame_xrgb(benchmark::State& state) {
  std::vector<std::uint32_t> source(frame_bytes, 0x123456), destination(frame_bytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), true_colour_bytes);
    benchmark::ClobberMemory();
  }
  set_bytes(state, true_colour_bytes);
}
BENCHMARK(BM_memcpy_frame_xrgb);

// range(0): the path (0 plain, 2 AVX2).
void BM_pixel_convert_xrgb(benchmark::State& state) {
  use_path(static_cast<BlitSimd>(state.range(0)));
  Frame source = picture(0);
  const auto palette = bench_palette();
  std::vector<std::uint32_t> destination(frame_bytes);
  for (auto _ : state) {
    // The source pitch is in pixels of one byte; the destination pitch is in bytes, 640 * 4 =
    // 2560.
    pixel_convert_xrgb(source.at(0), frame_width, destination.data(), frame_width * 4, frame_width,
                       frame_height, palette.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, true_colour_bytes);
}
BENCHMARK(BM_pixel_convert_xrgb)->ArgName("path")->Arg(2)->Arg(0);

#if DISC_BENCH_SDL
void BM_SDL_BlitSurface_index8_to_xrgb(benchmark::State& state) {
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormat(0, frame_width, frame_height, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* destination =
      SDL_CreateRGBSurfaceWithFormat(0, frame_width, frame_height, 32, SDL_PIXELFORMAT_XRGB8888);
  if (source == nullptr || destination == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const auto palette = bench_palette();
  SDL_Color colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = SDL_Color{static_cast<Uint8>(palette[i] >> 16), static_cast<Uint8>(palette[i] >> 8),
                          static_cast<Uint8>(palette[i]), 255};
  SDL_SetPaletteColors(source->format->palette, colors, 0, 256);
  Frame pixels = picture(0);
  // Rows are copied one at a time because the surface's pitch can be wider than 640 bytes.
  for (int y = 0; y < frame_height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(source->pixels) + y * source->pitch, pixels.at(y * frame_width),
                frame_width);
  for (auto _ : state) {
    SDL_BlitSurface(source, nullptr, destination, nullptr);
    benchmark::ClobberMemory();
  }
  set_bytes(state, true_colour_bytes);
  // Freed after the timed loop, so allocation stays out of the figures.
  SDL_FreeSurface(destination);
  SDL_FreeSurface(source);
}
BENCHMARK(BM_SDL_BlitSurface_index8_to_xrgb);
#endif

} // namespace

BENCHMARK_MAIN();
