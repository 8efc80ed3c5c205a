/*
 * Writes images as indexed, RGB or RGBA PNG files and reads any PNG back as packed 0x00RRGGBB
 * pixels through libpng. The three writers differ only in a header lambda, which sets the format,
 * and a row lambda, which converts one source row to libpng's byte order. write_png owns the file,
 * the libpng structures and a one-row buffer. It turns libpng faults into a message through
 * PngFailure's longjmp. Each function returns false with `error` set to a message beginning with
 * the path.
 */
#include "platform/png/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/png/png_failure.h"

namespace {

// Writes rows produced by `row(y, buffer)`; the image header is set by `header`.
template <typename Header, typename Row>
bool write_png(const std::string& path, int height, std::size_t row_bytes, Header header, Row row,
               std::string& error) {
  PngFilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = path + ": cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  PngFailure failure;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_failure_error, png_failure_warning);
  // Both a failed png and a failed info allocation are reported as out of memory.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = path + ": out of memory";
    return false;
  }
  std::vector<png_byte> buffer(row_bytes);
  // libpng's error function jumps back here with the message kept in failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": " + failure.message;
    return false;
  }
  png_init_io(png, file.get());
  header(png, info);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    row(y, buffer.data());
    png_write_row(png, buffer.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Checked after libpng is done, since buffered data may fail only on flush; errno explains the
  // failure.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    error = path + ": write failed (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

} // namespace

bool png_write_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels, int pitch,
                       const std::uint8_t* palette_rgb, std::string& error) {
  auto header = [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Always 256 entries are read, so palette_rgb must hold 768 bytes.
    png_color entries[256];
    for (int i = 0; i < 256; ++i) {
      entries[i] = {palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]};
    }
    png_set_PLTE(png, info, entries, 256);
  };
  auto row = [&](int y, png_bytep out) {
    // Indexed rows are copied as they are: width bytes from each row, with rows pitch bytes apart.
    std::memcpy(out, pixels + static_cast<std::ptrdiff_t>(y) * pitch, static_cast<std::size_t>(width));
  };
  return write_png(path, height, static_cast<std::size_t>(width), header, row, error);
}

bool png_write_rgb(const std::string& path, int width, int height, const std::uint32_t* pixels,
                   int pitch_pixels, std::string& error) {
  auto header = [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  };
  auto row = [&](int y, png_bytep out) {
    const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * pitch_pixels;
    for (int x = 0; x < width; ++x) {
      // From XRGB: red, green and blue come from bytes 2, 1 and 0, and the top byte is dropped, so
      // 0x00112233 becomes 11 22 33.
      out[3 * x] = static_cast<png_byte>(in[x] >> 16);
      out[3 * x + 1] = static_cast<png_byte>(in[x] >> 8);
      out[3 * x + 2] = static_cast<png_byte>(in[x]);
    }
  };
  return write_png(path, height, static_cast<std::size_t>(width) * 3, header, row, error);
}

bool png_write_rgba(const std::string& path, int width, int height, const std::uint32_t* pixels,
                    int pitch_pixels, std::string& error) {
  auto header = [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  };
  auto row = [&](int y, png_bytep out) {
    const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * pitch_pixels;
    for (int x = 0; x < width; ++x) {
      out[4 * x] = static_cast<png_byte>(in[x] >> 16);
      out[4 * x + 1] = static_cast<png_byte>(in[x] >> 8);
      out[4 * x + 2] = static_cast<png_byte>(in[x]);
      // The top byte becomes alpha, so 0x80112233 becomes 11 22 33 80.
      out[4 * x + 3] = static_cast<png_byte>(in[x] >> 24);
    }
  };
  return write_png(path, height, static_cast<std::size_t>(width) * 4, header, row, error);
}

bool png_read_rgb(const std::string& path, PngImage& image, std::string& error) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path.c_str())) {
    error = path + ": " + reader.message;
    return false;
  }
  // Requests 8-bit RGB whatever the file holds, so libpng converts the pixels; PNG_IMAGE_SIZE then
  // gives width × height × 3 bytes.
  reader.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(reader));
  // A row stride of 0 means rows packed at width × 3 bytes.
  if (!png_image_finish_read(&reader, nullptr, rgb.data(), 0, nullptr)) {
    error = path + ": " + reader.message;
    png_image_free(&reader);
    return false;
  }
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Packs three bytes with a zero top byte: 11 22 33 becomes 0x00112233.
    image.pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return true;
}
