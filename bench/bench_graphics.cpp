// Colour tables and pictures.
// - color_build_table for a full random 256-colour palette (the inverse map
//   and the intensity and mix tables it rebuilds) beside a brute-force
//   nearest-colour search over the 32768 cells.
// - Loading a 640x480 PCX from memory and translating it to the screen's
//   palette beside lzss_unpack of the same number of bytes (the same pixels
//   packed by the archive's encoder). Two pictures: a dithered photograph-like
//   gradient quantised by mkpcx's quantiser, and flat panels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/lzss.h"
#include "foundation/track_memory.h"
#include "graphics/color.h"
#include "graphics/datafile.h"
#include "graphics/pcx.h"
#include "tools/imaging/palette_tools.h"
#include "tools/imaging/pcx_output.h"
#include "tools/packing/lzss_encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes random_palette(unsigned seed) {
  std::mt19937 random(seed);
  Bytes palette(768);
  for (auto& c : palette)
    c = static_cast<std::uint8_t>(random());
  return palette;
}

// Two palettes taken in turn: the module skips a rebuild from the palette
// it last built from.
void color_build_table_bench(benchmark::State& state) {
  const Bytes palettes[2] = {random_palette(1), random_palette(4)};
  std::size_t turn = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(color_build_table(palettes[turn ^= 1].data(), nullptr));
    benchmark::ClobberMemory();
  }
  state.counters["cells/s"] =
      benchmark::Counter(32768.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Every cell centre against every entry, squared 8-bit distance, the first
// nearest entry wins.
void brute_force_nearest_bench(benchmark::State& state) {
  const Bytes palette = random_palette(1);
  Bytes table(32768);
  for (auto _ : state) {
    for (int cell = 0; cell < 32768; ++cell) {
      const int r = 8 * (cell >> 10) + 4, g = 8 * ((cell >> 5) & 31) + 4, b = 8 * (cell & 31) + 4;
      int best = 0, best_distance = 1 << 30;
      for (int i = 0; i < 256; ++i) {
        const int dr = r - palette[3 * i], dg = g - palette[3 * i + 1], db = b - palette[3 * i + 2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_distance) {
          best_distance = d;
          best = i;
        }
      }
      table[cell] = static_cast<std::uint8_t>(best);
    }
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
  state.counters["cells/s"] =
      benchmark::Counter(32768.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

constexpr int kWidth = 640, kHeight = 480;

struct Picture {
  Bytes pixels;
  Bytes pcx;
  Bytes lzss;
};

Picture make_picture(bool photo) {
  Picture p;
  Bytes palette8;
  if (photo) {
    Bytes rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        std::uint8_t* px = &rgba[4 * (static_cast<std::size_t>(y) * kWidth + x)];
        px[0] = static_cast<std::uint8_t>(255 * x / (kWidth - 1));
        px[1] = static_cast<std::uint8_t>(255 * y / (kHeight - 1));
        px[2] = static_cast<std::uint8_t>(127 + 127 * std::sin(x / 23.0 + y / 17.0));
        px[3] = 255;
      }
    }
    std::string error;
    quantize_rgba(kWidth, kHeight, rgba, 1.0f, p.pixels, palette8, error);
  } else {
    p.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool frame = x % 160 < 2 || y % 120 < 2;
        p.pixels[static_cast<std::size_t>(y) * kWidth + x] =
            static_cast<std::uint8_t>(frame ? 255 : 16 + (x / 160) * 4 + (y / 120));
      }
    }
    palette8 = random_palette(2);
  }
  p.pcx = pcx_encode(kWidth, kHeight, p.pixels.data(), palette8.data());
  p.lzss = lzss_encode(p.pixels);
  return p;
}

const Picture& picture(bool photo) {
  static const Picture pictures[2] = {make_picture(false), make_picture(true)};
  return pictures[photo ? 1 : 0];
}

void pcx_load_translate_bench(benchmark::State& state) {
  const Picture& p = picture(state.range(0) != 0);
  color_build_table(random_palette(3).data(), nullptr);
  Bytes palette(768);
  for (auto _ : state) {
    int w = 0, h = 0;
    std::uint8_t* pixels = pcx_load_memory(p.pcx, &w, &h, palette.data());
    image_remap(pixels, static_cast<long>(w) * h, palette.data());
    benchmark::DoNotOptimize(pixels);
    track_free(pixels, "bench", __LINE__);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.pixels.size()));
  state.counters["file_ratio"] = static_cast<double>(p.pcx.size()) / static_cast<double>(p.pixels.size());
}

void lzss_unpack_same_bytes_bench(benchmark::State& state) {
  const Picture& p = picture(state.range(0) != 0);
  Bytes out(p.pixels.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(lzss_unpack_memory(p.lzss, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.pixels.size()));
  state.counters["file_ratio"] = static_cast<double>(p.lzss.size()) / static_cast<double>(p.pixels.size());
}

} // namespace

BENCHMARK(color_build_table_bench)->Unit(benchmark::kMicrosecond);
BENCHMARK(brute_force_nearest_bench)->Unit(benchmark::kMicrosecond);
// Argument: 0 flat panels, 1 dithered photograph.
BENCHMARK(pcx_load_translate_bench)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(lzss_unpack_same_bytes_bench)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
