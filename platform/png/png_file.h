// PNG files of screen images, for the screenshots of scripted runs and the
// tests that compare them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes an 8-bit image with its 256-entry palette (red, green, blue bytes)
// as an indexed PNG. False with `error` set when the file cannot be written.
bool png_write_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels, int pitch,
                       const std::uint8_t* palette_rgb, std::string& error);

// Writes a true-colour image of 0x00RRGGBB pixels as an RGB PNG.
bool png_write_rgb(const std::string& path, int width, int height, const std::uint32_t* pixels,
                   int pitch_pixels, std::string& error);

// Writes a true-colour image with opacity, 0xAARRGGBB pixels, as an RGBA PNG.
bool png_write_rgba(const std::string& path, int width, int height, const std::uint32_t* pixels,
                    int pitch_pixels, std::string& error);

// Reads any PNG as 0x00RRGGBB pixels, palette images expanded.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels; // width x height, rows top down
};
bool png_read_rgb(const std::string& path, PngImage& image, std::string& error);
