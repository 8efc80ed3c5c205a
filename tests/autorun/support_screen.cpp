/*
 * Checks a menu screenshot pixel by pixel against the picture the standard fixture should produce.
 * Each pixel starts as background_index(x, y), is overwritten by each shown button of the six
 * whose 100 x 30 rectangle covers it, then by each extra Placed button, and the resulting palette
 * index is turned into a colour through fixture_rgb. Every mismatch is counted, but only the first
 * few are described.
 */
#include "support_screen.h"

#include <gtest/gtest.h>

#include "platform/png/png_file.h"

namespace autorun_test {

void expect_screen(const std::string& png, const Looks& looks, const std::vector<Placed>& more) {
  PngImage image;
  std::string error;
  ASSERT_TRUE(png_read_rgb(png, image, error)) << error;
  ASSERT_EQ(image.width, BG_WIDTH);
  ASSERT_EQ(image.height, BG_HEIGHT);
  int differing = 0;
  for (int y = 0; y < BG_HEIGHT; ++y) {
    for (int x = 0; x < BG_WIDTH; ++x) {
      int index = background_index(x, y);
      // Install and Play both sit at (20, 20), so where both are shown the later Play wins; HIDDEN
      // removes a button from the picture entirely.
      for (int b = 0; b < 6; ++b) {
        const int bx = x - PLACES[b][0];
        const int by = y - PLACES[b][1];
        if (looks[b] != HIDDEN && bx >= 0 && bx < BUTTON_W && by >= 0 && by < BUTTON_H) {
          index = look_index(b, looks[b], bx, by);
        }
      }
      for (const Placed& p : more) {
        const int bx = x - p.x;
        const int by = y - p.y;
        if (bx >= 0 && bx < BUTTON_W && by >= 0 && by < BUTTON_H) {
          index = look_index(p.button, p.look, bx, by);
        }
      }
      // The && short-circuits, so the counter grows on every mismatch and a message is written
      // only for the first five; 40 wrong pixels give five failures here and the final EXPECT_EQ
      // reports 40.
      if (image.pixels[y * BG_WIDTH + x] != fixture_rgb(index) && ++differing <= 5) {
        ADD_FAILURE() << png << ": pixel " << x << "," << y << " is " << std::hex
                      << image.pixels[y * BG_WIDTH + x] << ", expected " << fixture_rgb(index);
      }
    }
  }
  EXPECT_EQ(differing, 0) << png;
}

} // namespace autorun_test
