/*
 * Reads a PNG with libpng into PngInput. A paletted picture keeps its indices, palette and tRNS
 * opacities; every other kind is converted to 8-bit RGBA. libpng errors go through
 * png_failure_error and return to the setjmp point, where the read structures are destroyed and
 * failure.message is reported. The size limit is checked after the header is read and before any
 * pixel buffer is allocated.
 */
#include "tools/imaging/png_input.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/png/png_failure.h"

namespace {

// Pictures beyond this many pixels are refused rather than allocated.
constexpr std::uint64_t kMostPixels = 1u << 26;

} // namespace

bool png_read_input(const std::string& path, PngInput& image, std::string& error) {
  PngFilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = path + ": cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  png_byte signature[8];
  // The eight signature bytes are consumed here, so png_set_sig_bytes later tells libpng not to
  // expect them again.
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  PngFailure failure;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, png_failure_error, png_failure_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = path + ": out of memory";
    return false;
  }
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": damaged PNG (" + failure.message + ")";
    return false;
  }
  png_init_io(png, file.get());
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The product is taken in 64 bits, so even 65535 x 65535 cannot wrap before the comparison.
  if (static_cast<std::uint64_t>(width) * height > kMostPixels) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  // The result is reset so that fields from an earlier picture do not survive.
  image = PngInput{};
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  const int color_type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  std::size_t channels;
  std::vector<std::uint8_t>* target;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    image.indexed = true;
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    image.palette.assign(768, 0);
    image.palette_entries = count;
    // The palette is padded to 256 black entries, while palette_entries keeps the file's count,
    // which can exceed 256.
    for (int i = 0; i < count && i < 256; ++i) {
      image.palette[3 * i] = entries[i].red;
      image.palette[3 * i + 1] = entries[i].green;
      image.palette[3 * i + 2] = entries[i].blue;
    }
    // Entries default to opaque because tRNS may list only the first entries, or be absent.
    image.alpha.assign(256, 255);
    png_bytep opacities = nullptr;
    int opacity_count = 0;
    if (png_get_tRNS(png, info, &opacities, &opacity_count, nullptr) != 0 && opacities != nullptr) {
      for (int i = 0; i < opacity_count && i < 256; ++i)
        image.alpha[i] = opacities[i];
    }
    // Depths of 1, 2 and 4 are unpacked to one index per byte, so each row is exactly width bytes.
    if (depth < 8)
      png_set_packing(png);
    channels = 1;
    target = &image.indices;
  } else {
    // These steps give RGBA at 8 bits per channel. png_set_expand widens low-depth grey and turns
    // tRNS into an alpha channel, strip_16 halves 16-bit samples, and grey becomes RGB. The filler
    // adds opaque alpha only when neither an alpha channel nor tRNS provides one, so every row is
    // width x 4 bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(png);
    if ((color_type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    channels = 4;
    target = &image.rgba;
  }
  // With interlace handling on, png_read_image returns the finished rows of an interlaced file.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  target->assign(static_cast<std::size_t>(width) * height * channels, 0);
  rows.resize(height);
  // Each row pointer addresses width x channels bytes inside `target`, which was sized to hold
  // them all.
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = target->data() + static_cast<std::size_t>(y) * width * channels;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
