/*
 * Screenshot checks. load reads a PNG and reports a failed read through EXPECT without stopping
 * the test. at indexes the row-major pixels. expect_same_pixels compares two shots of equal size
 * pixel by pixel, skipping the positions the caller excludes.
 */
#include "support_screens.h"

#include <gtest/gtest.h>

#include <string>

namespace devices_test {

PngImage load(const std::filesystem::path& path) {
  PngImage image;
  std::string error;
  EXPECT_TRUE(png_read_rgb(path.string(), image, error)) << error;
  return image;
}

std::uint32_t at(const PngImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x)];
}

void expect_same_pixels(const std::filesystem::path& headless, const std::filesystem::path& real,
                        const std::function<bool(int x, int y)>& ignored) {
  const PngImage a = load(headless);
  const PngImage b = load(real);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int differing = 0;
  // Each index maps back to (x, y) through the width; for example, index 650 in a 640-wide image
  // is (10, 1).
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int x = static_cast<int>(i % static_cast<std::size_t>(a.width));
    const int y = static_cast<int>(i / static_cast<std::size_t>(a.width));
    if (ignored && ignored(x, y)) {
      continue;
    }
    // Only the first five differing pixels are itemised, but the count covers all of them.
    if (a.pixels[i] != b.pixels[i] && ++differing <= 5) {
      ADD_FAILURE() << "pixel " << x << "," << y << ": headless " << std::hex << a.pixels[i] << ", window "
                    << b.pixels[i];
    }
  }
  EXPECT_EQ(differing, 0);
}

} // namespace devices_test
