// mkpcx: turns a PNG picture into an 8-bit run-length PCX with its
// 256-colour palette. A paletted PNG keeps its indices and palette exactly;
// a true-colour one is quantised, or mapped onto a given palette.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/imaging/output_file.h"
#include "tools/imaging/palette_tools.h"
#include "tools/imaging/pcx_output.h"
#include "tools/imaging/png_input.h"

namespace {

// Shown on stdout for -h and appended to argument errors.
constexpr char kUsage[] =
    "usage: mkpcx [--palette FILE] [--dither LEVEL] IN.png OUT.pcx\n"
    "  Writes IN.png as an 8-bit run-length PCX (version 5) with a 256-colour palette.\n"
    "  A paletted PNG keeps its indices and palette exactly. A true-colour PNG is quantised\n"
    "  (libimagequant) into entries 1..255; index 0 is black and taken by transparent pixels\n"
    "  (alpha below 128), which the window system leaves undrawn.\n"
    "  --palette FILE  map onto the palette of FILE (a PCX, a paletted PNG or a color.pal),\n"
    "                  each pixel to the nearest usable entry 1..255; the PCX carries FILE's palette\n"
    "  --dither LEVEL  dithering of the quantiser, 0 (none) to 1 (full, the default); with\n"
    "                  --palette, error diffusion of that strength (without it, none: each\n"
    "                  pixel takes its nearest entry)\n"
    "  -h              this text\n";

// Prints the message to stderr with the program's prefix and returns the exit status 1.
int fail(const std::string& message) {
  std::fprintf(stderr, "mkpcx: %s\n", message.c_str());
  return 1;
}

// Expands a paletted picture to RGBA for mapping onto another palette.
std::vector<std::uint8_t> expand(const PngInput& image) {
  std::vector<std::uint8_t> rgba(image.indices.size() * 4);
  for (std::size_t p = 0; p < image.indices.size(); ++p) {
    const int i = image.indices[p];
    for (int c = 0; c < 3; ++c)
      rgba[4 * p + c] = image.palette[3 * i + c];
    rgba[4 * p + 3] = image.alpha[i];
  }
  return rgba;
}

} // namespace

int main(int argc, char** argv) {
  std::string palette_file, in, out;
  // The quantiser defaults to full dithering; mapping onto a palette uses 0 unless --dither is
  // given.
  float dither = 1.0f;
  bool dither_given = false;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // The next argument is always taken as the value, even if it starts with '-'.
    if (arg == "--palette" || arg == "--dither") {
      if (a + 1 >= argc)
        return fail(arg + " needs a value\n" + kUsage);
      const std::string value = argv[++a];
      if (arg == "--palette") {
        palette_file = value;
      } else {
        char* end = nullptr;
        dither = std::strtof(value.c_str(), &end);
        dither_given = true;
        // Rejects a value with no number, with trailing text or outside 0..1. The negated test
        // also rejects NaN.
        if (end == value.c_str() || *end != '\0' || !(dither >= 0.0f && dither <= 1.0f)) {
          return fail("--dither wants a number from 0 to 1, not '" + value + "'");
        }
      }
    } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
      return fail("unknown option " + arg + "\n" + kUsage);
    } else if (in.empty()) {
      in = arg;
    } else if (out.empty()) {
      out = arg;
    } else {
      return fail("too many arguments\n" + std::string(kUsage));
    }
  }
  // Only out is checked, since names fill in before out.
  if (out.empty())
    return fail(std::string("needs IN.png and OUT.pcx\n") + kUsage);

  std::string error;
  PngInput image;
  if (!png_read_input(in, image, error))
    return fail(error);
  if (image.width > 65536 || image.height > 65536)
    return fail(in + ": too large for a PCX file");
  // The width is rounded up to even and multiplied by the height, and the product may be at most
  // 16 << 20. 4001 x 4000 gives 16,008,000, which passes.
  if (static_cast<std::size_t>(image.width + (image.width & 1)) * image.height > 16u << 20) {
    return fail(in + ": larger than the program loads (16 MiB of pixels)");
  }
  std::vector<std::uint8_t> indices, palette8;
  if (!palette_file.empty()) {
    PaletteChoice palette;
    if (!palette_read(palette_file, palette, error))
      return fail(error);
    // A paletted picture is expanded to RGBA first, so both kinds are mapped the same way.
    const std::vector<std::uint8_t> rgba = image.indexed ? expand(image) : image.rgba;
    if (!map_rgba(image.width, image.height, rgba, palette, indices, error, dither_given ? dither : 0.0f))
      return fail(palette_file + ": " + error);
    // The PCX carries the given file's palette, not the picture's.
    palette8 = palette.rgb8;
  } else if (image.indexed) {
    // Indices and palette pass through unchanged.
    indices = image.indices;
    palette8 = image.palette;
  } else {
    // Pictures over a million pixels print a note before quantising.
    if (static_cast<long>(image.width) * image.height > 1000000) {
      std::fprintf(stderr, "mkpcx: quantising %s (%d x %d)...\n", in.c_str(), image.width, image.height);
    }
    if (!quantize_rgba(image.width, image.height, image.rgba, dither, indices, palette8, error)) {
      return fail(in + ": " + error);
    }
  }
  // The PCX bytes are encoded in full before writing.
  if (!write_file_whole(out, pcx_encode(image.width, image.height, indices.data(), palette8.data()), error)) {
    return fail(error);
  }
  return 0;
}
