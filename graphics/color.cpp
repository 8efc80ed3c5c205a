// The palette and colour tables. The three 256 x 256 tables are either read
// from "color.pal" or computed from the palette and the colour table; the
// blend tables are built on demand and rebuilt in place whenever the palette
// changes, so pointers handed out stay valid.
#include "graphics/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/memory.h"
#include "platform/blit.h"
#include "platform/video.h"

namespace {

std::uint8_t g_palette[COLOR_PALETTE_BYTES] = {63, 63, 63}; // white entry 0, black elsewhere
std::uint8_t g_valid[256];
std::uint8_t g_table[COLOR_TABLE_CELLS];
alignas(64) std::uint8_t g_intensity[256][256];
alignas(64) std::uint8_t g_mix_add[256][256];
alignas(64) std::uint8_t g_mix_mul[256][256];
std::uint8_t g_hardware[COLOR_PALETTE_BYTES];
std::uint8_t g_brightness[64];
// Each block: a 32-bit reference count, then the 16 x 256 table.
std::uint8_t* g_blend[256];
bool g_started = false;

// What the tables were last built from. Every picture a screen shows
// rebuilds them from its palette; pictures made for one disc share a
// palette, and rebuilding identical tables would cost a screen change
// milliseconds for nothing. Loading "color.pal" forgets it.
struct BuiltFrom {
  bool known = false;
  std::array<std::uint8_t, COLOR_PALETTE_BYTES> palette{};
  std::array<std::uint8_t, 256> excluded{};
};
BuiltFrom g_built_from;

void* archive_open(const char* name, int flags) {
  return afile_open(name, (flags & COLOR_OPEN_READ_BINARY) != 0 ? "rb" : "r");
}
std::size_t archive_read(void* buffer, std::size_t count, void* file) {
  return afile_read(buffer, 1, count, static_cast<ArchiveFile*>(file));
}
void archive_close(void* file) {
  afile_close(static_cast<ArchiveFile*>(file));
}

ColorFileIo g_io{.open = archive_open, .read = archive_read, .close = archive_close};
ColorMemory g_memory{.allocate = lib_malloc, .reallocate = lib_realloc, .release = lib_free};

int red5(int colour) {
  return g_palette[3 * colour] >> 1;
}
int green5(int colour) {
  return g_palette[3 * colour + 1] >> 1;
}
int blue5(int colour) {
  return g_palette[3 * colour + 2] >> 1;
}
int lookup(int r, int g, int b) {
  return g_table[(r << 10) | (g << 5) | b];
}

void compute_intensity() {
  for (int u = 0; u < 256; ++u) {
    std::uint8_t* row = g_intensity[u];
    if (g_valid[u] == 0) {
      std::memset(row, 0, 256);
      continue;
    }
    const int r = red5(u), g = green5(u), b = blue5(u);
    for (int i = 0; i < 128; ++i) {
      const int f = 512 * i;
      row[i] = static_cast<std::uint8_t>(lookup((r * f) >> 16, (g * f) >> 16, (b * f) >> 16));
      row[128 + i] = static_cast<std::uint8_t>(
          lookup(r + (((31 - r) * f) >> 16), g + (((31 - g) * f) >> 16), b + (((31 - b) * f) >> 16)));
    }
  }
}

void compute_mix() {
  for (int a = 0; a < 256; ++a) {
    const int ra = red5(a), ga = green5(a), ba = blue5(a);
    for (int b = 0; b < 256; ++b) {
      std::uint8_t add, mul;
      if (g_valid[a] == 0) {
        add = mul = static_cast<std::uint8_t>(g_valid[b] != 0 ? b : a);
      } else if (g_valid[b] == 0) {
        add = mul = static_cast<std::uint8_t>(a);
      } else {
        const int rb = red5(b), gb = green5(b), bb = blue5(b);
        const int rs = ra + rb, gs = ga + gb, bs = ba + bb;
        const int most = std::max({rs, gs, bs});
        if (most <= 31) {
          add = static_cast<std::uint8_t>(lookup(rs, gs, bs));
        } else {
          // The clamped colour lightened by the overflow: level 128 + excess.
          const int excess = most - 31;
          const int w = lookup(std::max(rs - excess, 0), std::max(gs - excess, 0), std::max(bs - excess, 0));
          add = g_intensity[w][128 + excess];
        }
        mul = static_cast<std::uint8_t>(lookup((ra * rb) >> 5, (ga * gb) >> 5, (ba * bb) >> 5));
      }
      g_mix_add[a][b] = add;
      g_mix_mul[a][b] = mul;
    }
  }
}

void build_blend(int u, std::uint8_t* table) {
  const int ru = red5(u), gu = green5(u), bu = blue5(u);
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<std::uint8_t>(i);
  for (int k = 1; k <= 7; ++k) {
    std::uint8_t* row = table + 256 * k;
    for (int i = 0; i < 256; ++i) {
      row[i] = static_cast<std::uint8_t>(lookup(((7 - k) * red5(i) + k * ru) / 7,
                                                ((7 - k) * green5(i) + k * gu) / 7,
                                                ((7 - k) * blue5(i) + k * bu) / 7));
    }
  }
  for (int j = 0; j < 8; ++j) {
    std::memset(table + 256 * (8 + j), intensity_lookup((j * 65536) / 7 + 65535, u), 256);
  }
}

std::uint32_t& blend_count(std::uint8_t* block) {
  return *reinterpret_cast<std::uint32_t*>(block);
}

void rebuild_derived() {
  compute_intensity();
  compute_mix();
  for (int u = 0; u < 256; ++u) {
    if (g_blend[u] != nullptr)
      build_blend(u, g_blend[u] + 4);
  }
  blit_set_intensity_table(g_intensity);
}

// Reads exactly `count` bytes; false when the file gives fewer.
bool read_exact(void* file, void* buffer, std::size_t count) {
  return g_io.read != nullptr && g_io.read(buffer, count, file) == count;
}

// Thomas's incremental inverse colour map over the 32 x 32 x 32 grid of
// 8-bit colour space (cells 8 wide). Each palette entry floods outward from
// its own cell along red, then green, then blue; along each axis the loops
// go up then down, and a loop stops in a direction once it has improved
// cells and then meets one it does not improve (the region an entry wins is
// convex, so nothing further along can be won).
struct InverseMap {
  static constexpr int cells = 32;
  static constexpr std::uint32_t twice_square = 2 * 64;
  // Every distance stays far below this: no cell starts nearer.
  static constexpr std::int32_t unreached = INT32_MAX;
  std::int32_t* distance;
  std::uint8_t* table;
  std::uint8_t index = 0;
  int red_centre = 0, green_centre = 0, blue_centre = 0;
  std::uint32_t green_increment = 0;
  // The entry's distance along a blue line, less the distance at the line's
  // cell of the entry's own blue.
  std::array<std::int32_t, cells> blue_offset{};

  // Along a line the cells the entry improves are a run (its region is
  // convex), which loops up and down from the entry's own blue would find
  // cell by cell, mispredicting a branch at nearly every cell; all 32
  // compared at once give the same cells. True when any cell improved.
  bool blue_loop(std::uint32_t start_distance, std::size_t line) {
    std::int32_t* line_distance = distance + line;
    std::uint8_t* line_table = table + line;
#if defined(__SSE2__)
    const __m128i start = _mm_set1_epi32(static_cast<std::int32_t>(start_distance));
    const __m128i entry = _mm_set1_epi8(static_cast<char>(index));
    int improved = 0;
    for (int sixteen = 0; sixteen < cells; sixteen += 16) {
      __m128i better[4];
      for (int four = 0; four < 4; ++four) {
        const int at = sixteen + 4 * four;
        auto* cell = reinterpret_cast<__m128i*>(line_distance + at);
        const __m128i d =
            _mm_add_epi32(start, _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue_offset.data() + at)));
        const __m128i kept = _mm_loadu_si128(cell);
        const __m128i nearer = _mm_cmplt_epi32(d, kept);
        _mm_storeu_si128(cell, _mm_or_si128(_mm_and_si128(nearer, d), _mm_andnot_si128(nearer, kept)));
        better[four] = nearer;
      }
      const __m128i bytes =
          _mm_packs_epi16(_mm_packs_epi32(better[0], better[1]), _mm_packs_epi32(better[2], better[3]));
      auto* entries = reinterpret_cast<__m128i*>(line_table + sixteen);
      const __m128i kept = _mm_loadu_si128(entries);
      _mm_storeu_si128(entries, _mm_or_si128(_mm_and_si128(bytes, entry), _mm_andnot_si128(bytes, kept)));
      improved |= _mm_movemask_epi8(bytes);
    }
    return improved != 0;
#else
    bool improved = false;
    for (int b = 0; b < cells; ++b) {
      const std::int32_t d = static_cast<std::int32_t>(start_distance) + blue_offset[b];
      if (d < line_distance[b]) {
        line_distance[b] = d;
        line_table[b] = index;
        improved = true;
      }
    }
    return improved;
#endif
  }

  bool green_loop(std::uint32_t start_distance, std::size_t plane) {
    bool detect = false;
    std::uint32_t d = start_distance, step = green_increment;
    for (int g = green_centre; g < cells; ++g) {
      if (blue_loop(d, plane + 32 * g)) {
        detect = true;
      } else if (detect) {
        break;
      }
      d += step;
      step += twice_square;
    }
    step = green_increment - twice_square;
    d = start_distance - step;
    for (int g = green_centre - 1; g >= 0; --g) {
      if (blue_loop(d, plane + 32 * g)) {
        detect = true;
      } else if (detect) {
        break;
      }
      step -= twice_square;
      d -= step;
    }
    return detect;
  }

  void red_loop(std::uint32_t start_distance, std::uint32_t red_increment) {
    bool detect = false;
    std::uint32_t d = start_distance, step = red_increment;
    for (int r = red_centre; r < cells; ++r) {
      if (green_loop(d, 1024 * r)) {
        detect = true;
      } else if (detect) {
        break;
      }
      d += step;
      step += twice_square;
    }
    step = red_increment - twice_square;
    d = start_distance - step;
    for (int r = red_centre - 1; r >= 0; --r) {
      if (green_loop(d, 1024 * r)) {
        detect = true;
      } else if (detect) {
        break;
      }
      step -= twice_square;
      d -= step;
    }
  }

  void add(int i, int r, int g, int b) {
    index = static_cast<std::uint8_t>(i);
    red_centre = r >> 3;
    green_centre = g >> 3;
    blue_centre = b >> 3;
    const int dr = r - (8 * red_centre + 4), dg = g - (8 * green_centre + 4), db = b - (8 * blue_centre + 4);
    const std::uint32_t start = static_cast<std::uint32_t>(dr * dr) / 9u +
                                static_cast<std::uint32_t>(dg * dg) / 36u +
                                static_cast<std::uint32_t>(db * db);
    const auto increment = [](int centre, int component) {
      return static_cast<std::uint32_t>(2 * (64 * (centre + 1) - 8 * component));
    };
    green_increment = increment(green_centre, g);
    // Each step along blue adds the step before it and twice 64.
    const auto blue_increment = static_cast<std::int32_t>(increment(blue_centre, b));
    for (int k = -blue_centre; k < cells - blue_centre; ++k)
      blue_offset[static_cast<std::size_t>(blue_centre + k)] = k * blue_increment + 64 * k * (k - 1);
    red_loop(start, increment(red_centre, r));
  }
};

} // namespace

const std::uint8_t (&color_palette)[COLOR_PALETTE_BYTES] = g_palette;
const std::uint8_t (&color_valid)[256] = g_valid;
const std::uint8_t (&color_table)[COLOR_TABLE_CELLS] = g_table;
const std::uint8_t (&intensity_table)[256][256] = g_intensity;
const std::uint8_t (&mix_add_table)[256][256] = g_mix_add;
const std::uint8_t (&mix_mul_table)[256][256] = g_mix_mul;

int color_start() {
  if (g_started)
    return 1;
  g_started = true;
  palette_set_gamma(1.0);
  if (color_load_table("color.pal") == 0)
    return 0;
  palette_set(g_palette);
  return 1;
}

void color_stop() {
  for (int u = 0; u < 256; ++u) {
    if (g_blend[u] != nullptr)
      blend_table_release(u);
  }
  g_started = false;
}

void color_set_file_io(const ColorFileIo& io) {
  g_io = io;
}

void color_set_memory(const ColorMemory& memory) {
  g_memory.allocate = memory.allocate != nullptr ? memory.allocate : lib_malloc;
  g_memory.reallocate = memory.reallocate != nullptr ? memory.reallocate : lib_realloc;
  g_memory.release = memory.release != nullptr ? memory.release : lib_free;
}

int color_load_table(const char* name) {
  if (g_io.open == nullptr || name == nullptr)
    return 0;
  void* file = g_io.open(name, COLOR_OPEN_READ_BINARY);
  if (file == nullptr)
    return 0;
  // Read everything into a scratch image first: a short or overlong file is
  // refused without touching the tables in use.
  struct Image {
    std::uint8_t palette[COLOR_PALETTE_BYTES];
    std::uint8_t table[COLOR_TABLE_CELLS];
    std::uint8_t tag[4];
    std::uint8_t intensity[256][256];
    std::uint8_t mix_add[256][256];
    std::uint8_t mix_mul[256][256];
  };
  const std::unique_ptr<Image, void (*)(Image*)> image(static_cast<Image*>(g_memory.allocate(sizeof(Image))),
                                                       [](Image* block) { g_memory.release(block); });
  bool ok = image != nullptr && read_exact(file, image->palette, sizeof image->palette) &&
            read_exact(file, image->table, sizeof image->table);
  bool tagged = false;
  if (ok) {
    const std::size_t tag_bytes = g_io.read != nullptr ? g_io.read(image->tag, 4, file) : 0;
    tagged = tag_bytes == 4 && std::memcmp(image->tag, COLOR_FILE_TAG, 4) == 0;
    if (tagged) {
      ok = read_exact(file, image->intensity, sizeof image->intensity) &&
           read_exact(file, image->mix_add, sizeof image->mix_add) &&
           read_exact(file, image->mix_mul, sizeof image->mix_mul);
    } else {
      ok = tag_bytes < 4; // four bytes that are not the tag begin data nobody reads
    }
    std::uint8_t extra;
    if (ok && tag_bytes == 4 && g_io.read(&extra, 1, file) != 0)
      ok = false;
  }
  if (g_io.close != nullptr)
    g_io.close(file);
  if (!ok)
    return 0;

  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* entry = image->palette + 3 * i;
    const bool usable = entry[0] <= 63 && entry[1] <= 63 && entry[2] <= 63;
    for (int c = 0; c < 3; ++c)
      g_palette[3 * i + c] = usable ? entry[c] : 0;
    g_valid[i] = usable ? 1 : 0;
  }
  std::memcpy(g_table, image->table, sizeof g_table);
  g_built_from.known = false;
  if (tagged) {
    std::memcpy(g_intensity, image->intensity, sizeof g_intensity);
    std::memcpy(g_mix_add, image->mix_add, sizeof g_mix_add);
    std::memcpy(g_mix_mul, image->mix_mul, sizeof g_mix_mul);
  } else {
    compute_intensity();
    compute_mix();
  }
  for (int u = 0; u < 256; ++u) {
    if (g_blend[u] != nullptr)
      build_blend(u, g_blend[u] + 4);
  }
  blit_set_intensity_table(g_intensity);
  return 1;
}

int color_build_table(const std::uint8_t* palette8, const std::uint8_t* exclude) {
  if (palette8 == nullptr)
    return 1;
  BuiltFrom from{.known = true};
  std::copy_n(palette8, COLOR_PALETTE_BYTES, from.palette.begin());
  if (exclude != nullptr)
    for (std::size_t i = 0; i < 256; ++i)
      from.excluded[i] = exclude[i] != 0 ? 1 : 0;
  if (g_built_from.known && g_built_from.palette == from.palette && g_built_from.excluded == from.excluded)
    return 0;
  auto* distance = static_cast<std::int32_t*>(g_memory.allocate(COLOR_TABLE_CELLS * sizeof(std::int32_t)));
  if (distance == nullptr)
    return 1;
  std::fill_n(distance, COLOR_TABLE_CELLS, InverseMap::unreached);
  std::memset(g_table, 0, sizeof g_table);
  InverseMap map{.distance = distance, .table = g_table};
  for (int i = 0; i < 256; ++i) {
    if (exclude != nullptr && exclude[i] != 0) {
      g_valid[i] = 0;
      continue;
    }
    const int r = palette8[3 * i], g = palette8[3 * i + 1], b = palette8[3 * i + 2];
    map.add(i, r, g, b);
    g_palette[3 * i] = static_cast<std::uint8_t>(r >> 2);
    g_palette[3 * i + 1] = static_cast<std::uint8_t>(g >> 2);
    g_palette[3 * i + 2] = static_cast<std::uint8_t>(b >> 2);
    g_valid[i] = 1;
  }
  g_memory.release(distance);
  rebuild_derived();
  g_built_from = from;
  return 0;
}

void palette_set(const std::uint8_t* palette) {
  if (palette == nullptr)
    return;
  std::uint8_t outgoing[COLOR_PALETTE_BYTES];
  for (std::size_t i = 0; i < COLOR_PALETTE_BYTES; ++i) {
    g_hardware[i] = palette[i];
    outgoing[i] = g_brightness[palette[i] & 63];
  }
  video_set_palette(outgoing);
}

const std::uint8_t* palette_get_current() {
  return g_hardware;
}

void palette_set_gamma(double gamma) {
  for (int i = 0; i < 64; ++i) {
    const double value = std::pow(static_cast<double>(i), gamma);
    g_brightness[i] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 63.0));
  }
}

const std::uint8_t* palette_brightness_map() {
  return g_brightness;
}

int color_rgb_to_index(int rgb15) {
  return g_table[rgb15 & 0x7FFF];
}

int color_is_valid(int index) {
  return index >= 0 && index < 256 ? g_valid[index] : 0;
}

int intensity_lookup(int level, int colour) {
  return g_intensity[colour & 0xFF][std::clamp(level, 0, 131071) >> 9];
}

const std::uint8_t* blend_table_get(int colour) {
  if (colour < 0 || colour > 255)
    return nullptr;
  std::uint8_t*& block = g_blend[colour];
  if (block == nullptr) {
    block = static_cast<std::uint8_t*>(g_memory.allocate(BLEND_BLOCK_BYTES));
    if (block == nullptr)
      return nullptr;
    blend_count(block) = 1; // the module's own reference
    build_blend(colour, block + 4);
  }
  ++blend_count(block);
  return block + 4;
}

void blend_table_release(int colour) {
  if (colour < 0 || colour > 255 || g_blend[colour] == nullptr)
    return;
  std::uint8_t*& block = g_blend[colour];
  if (--blend_count(block) == 0) {
    g_memory.release(block);
    block = nullptr;
  }
}

int blend_table_references(int colour) {
  if (colour < 0 || colour > 255 || g_blend[colour] == nullptr)
    return 0;
  return static_cast<int>(blend_count(g_blend[colour]));
}
