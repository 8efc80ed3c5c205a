// winsys_demo_art DIR: writes the gallery's status bar pictures into DIR,
// bar_empty.pcx and bar_full.pcx (200 x 16, in the demo's palette: a
// colour cube of steps of 51, then 40 greys).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/imaging/pcx_output.h"

namespace {

constexpr int W = 200, H = 16;

constexpr int cube(int r, int g, int b) {
  return r * 36 + g * 6 + b;
}

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: winsys_demo_art DIR\n");
    return 2;
  }
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    const int grey = (i - 216) * 255 / 39;
    palette[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i < 216 ? i / 36 * 51 : grey);
    palette[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(i < 216 ? i / 6 % 6 * 51 : grey);
    palette[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(i < 216 ? i % 6 * 51 : grey);
  }
  // Both pictures: a one-pixel grey outline round a face; the empty face
  // dark blue, the full one green.
  auto picture = [](int face) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(W * H), static_cast<std::uint8_t>(face));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (x == 0 || y == 0 || x == W - 1 || y == H - 1)
          p[static_cast<std::size_t>(y * W + x)] = 216 + 30;
    return p;
  };
  const std::string dir = argv[1];
  const auto empty = picture(cube(0, 0, 1));
  const auto full = picture(cube(1, 4, 1));
  if (!write(dir + "/bar_empty.pcx", pcx_encode(W, H, empty.data(), palette.data())) ||
      !write(dir + "/bar_full.pcx", pcx_encode(W, H, full.data(), palette.data()))) {
    std::fprintf(stderr, "winsys_demo_art: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
