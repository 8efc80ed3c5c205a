// The console progress bar's text, against the bar drawn cell by cell.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/progress_text.h"

namespace {

// The bar as a person would draw it: cells * done / total cells filled.
std::string expected_bar(std::uint64_t done, std::uint64_t total, int cells) {
  const std::uint64_t full = done * static_cast<std::uint64_t>(cells) / total;
  std::string text = "[";
  for (int i = 0; i < cells; ++i) {
    text += static_cast<std::uint64_t>(i) < full ? '#' : '.';
  }
  const std::string percent = std::to_string(done * 100 / total);
  return text + "] " + std::string(3 - percent.size(), ' ') + percent + "%";
}

TEST(ProgressText, EveryStepOfASmallTotal) {
  for (const int cells : {1, 7, 30, 40}) {
    for (std::uint64_t total : {1U, 3U, 64U, 1000U}) {
      for (std::uint64_t done = 0; done <= total; ++done) {
        EXPECT_EQ(std::string(progress_text(done, total, cells).data()), expected_bar(done, total, cells))
            << done << "/" << total << " in " << cells;
      }
    }
  }
}

TEST(ProgressText, OutOfRangeArgumentsAreKeptInRange) {
  EXPECT_EQ(std::string(progress_text(5, 0, 4).data()), "[####] 100%");
  EXPECT_EQ(std::string(progress_text(9, 4, 4).data()), "[####] 100%");
  EXPECT_EQ(std::string(progress_text(1, 2, 0).data()), "[.]  50%");
  EXPECT_EQ(std::string(progress_text(0, 1, 1000).data()),
            "[" + std::string(PROGRESS_TEXT_MAX_CELLS, '.') + "]   0%");
  // Totals of the size of a disc image do not overflow.
  const std::uint64_t total = std::uint64_t{1} << 40;
  EXPECT_EQ(std::string(progress_text(total / 2, total, 10).data()), "[#####.....]  50%");
}

} // namespace
