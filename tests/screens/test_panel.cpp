// Translucent panels and bevelled edges against plain loops over the
// intensity table.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/color.h"
#include "installer/panel.h"
#include "platform/rect.h"
#include "screens/support_screens.h"
#include "winsys/named_button.h"
#include "winsys/named_window.h"

namespace {

using screens_test::background_at;

// The table's row is the pixel being lit and its column the light factor; per FactorColumns,
// column 128 is a factor of 1.0.
std::uint8_t lit(std::uint8_t p, int column) {
  return intensity_table[p][column];
}

// One ring of the edge rule: top and left through c1, bottom and right
// through c2, in that order.
void ring(std::vector<std::uint8_t>& px, int pitch, int x, int y, int w, int h, int c1, int c2) {
  // Pixels are relit in place, so each corner is lit twice in this order: the top-left gets c1
  // then c1, the top-right c1 then c2, the bottom-left c2 then c1, and the bottom-right c2 then
  // c2.
  for (int i = x; i < x + w; ++i)
    px[y * pitch + i] = lit(px[y * pitch + i], c1);
  for (int i = x; i < x + w; ++i)
    px[(y + h - 1) * pitch + i] = lit(px[(y + h - 1) * pitch + i], c2);
  for (int j = y; j < y + h; ++j)
    px[j * pitch + x] = lit(px[j * pitch + x], c1);
  for (int j = y; j < y + h; ++j)
    px[j * pitch + x + w - 1] = lit(px[j * pitch + x + w - 1], c2);
}

TEST(Bevel, FactorColumns) {
  struct Row {
    double factor;
    int column;
  };
  // The column is the factor times 128, truncated and kept within 0 to 255: 1.3 gives 166.4, which
  // becomes 166, 0.6 gives 76.8, which becomes 76, −2 gives 0 and 9 gives 255.
  for (const Row r : {Row{1.3, 166}, Row{0.8, 102}, Row{0.5, 64}, Row{0.6, 76}, Row{1.0, 128}, Row{0.0, 0},
                      Row{-2.0, 0}, Row{9.0, 255}})
    EXPECT_EQ(bevel_column(r.factor), r.column) << r.factor;
}

TEST(Bevel, FrameChangesOnlyItsRingsAndCornersTwice) {
  screens_test::Screens screens({});
  constexpr int W = 20, H = 12;
  struct Row {
    int n;
    double f1, f2;
    int c1, c2;
  };
  // Rows with f1 below f2 give sunken edges. Each c1 and c2 pair is the column that FactorColumns
  // gives for those factors.
  for (const Row r : {Row{1, 1.3, 0.8, 166, 102}, Row{2, 0.8, 1.3, 102, 166}, Row{3, 0.5, 1.3, 64, 166}}) {
    std::vector<std::uint8_t> got(W * H), want(W * H);
    for (int i = 0; i < W * H; ++i)
      got[i] = want[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // A 14 × 9 rectangle at (3, 2) inside the 20 × 12 buffer leaves an untouched margin on every
    // side.
    bevel_frame(got.data(), W, 3, 2, 14, 9, r.n, r.f1, r.f2);
    for (int i = 0; i < r.n; ++i)
      ring(want, W, 3 + i, 2 + i, 14 - 2 * i, 9 - 2 * i, r.c1, r.c2);
    EXPECT_EQ(got, want) << "rings " << r.n;
  }
}

struct PanelCase {
  int x, y, w, h;
  double translucency;
  // A window placed past the screen is pulled back until it fits, and an unaligned left edge moves
  // right to the next multiple of 4 (90 becomes 92).
  int left, top; // where the window really lies: 4-aligned, inside the screen
};

TEST(TranslucentPanel, PixelsAreTheDarkenedBackgroundInARaisedBorder) {
  const PanelCase cases[] = {
      {100, 50, 40, 30, 0.6, 100, 50},
      {90, 77, 33, 9, 0.3, 92, 77},      // moved right to a multiple of 4
      {630, 470, 40, 30, 1.0, 600, 450}, // moved back onto the screen
  };
  for (const PanelCase& c : cases) {
    screens_test::Screens screens({});
    SCOPED_TRACE(c.x);
    ASSERT_EQ(translucent_panel("Pane", c.x, c.y, c.w, c.h, c.translucency, 4), 1);
    EXPECT_STREQ(named_win_current()->name, "Main"); // the caller's window stays current
    // Multiplying by 65536 and shifting right by 9 is multiplying by 128, truncated: 0.6 gives
    // 39321 >> 9 = 76, 0.3 gives 38 and 1.0 gives 128.
    const int column = static_cast<int>(c.translucency * 65536) >> 9;
    std::vector<std::uint8_t> want(c.w * c.h);
    for (int j = 0; j < c.h; ++j)
      for (int i = 0; i < c.w; ++i)
        want[j * c.w + i] = lit(background_at(c.left + i, c.top + j), column);
    // Three raised rings: top and left lit by 1.3 (166), bottom and right by 0.8 (102).
    for (int k = 0; k < 3; ++k)
      ring(want, c.w, k, k, c.w - 2 * k, c.h - 2 * k, 166, 102);
    // The panel must be selected explicitly, because translucent_panel leaves the caller's window
    // current.
    ASSERT_GE(named_win_select("Pane"), 0);
    Rect r{};
    named_win_get_rect(r);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    const std::uint8_t* got = named_win_get_buffer();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + c.w * c.h), want);
  }
}

TEST(TranslucentPanel, RefusedWithoutAWindow) {
  screens_test::Screens screens({});
  // A zero width is refused with 0, and no window named "Pane" is left behind.
  EXPECT_EQ(translucent_panel("Pane", 10, 10, 0, 20, 0.6, 4), 0);
  EXPECT_EQ(named_win_exists("Pane"), 0);
}

TEST(BevelButton, RaisedAtRestSunkenWhileHeld) {
  screens_test::Screens screens({});
  constexpr int X = 30, Y = 40, W = 24, H = 13;
  // The button's two pictures are built from the background beneath it: at rest with two raised
  // rings, and while held with the two columns swapped.
  ASSERT_EQ(bevel_button("Knob", X, Y, W, H, 0, screens_test::SCREEN_W), 1);
  const NamedWindow* main = named_win_current();
  ASSERT_EQ(main->button_count, 1);
  const NamedButton& b = main->buttons[0];
  EXPECT_NE(b.flags & 0x20u, 0u);
  std::vector<std::uint8_t> up(W * H), down(W * H);
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i)
      up[j * W + i] = down[j * W + i] = background_at(X + i, Y + j);
  for (int k = 0; k < 2; ++k) {
    ring(up, W, k, k, W - 2 * k, H - 2 * k, 166, 102);
    ring(down, W, k, k, W - 2 * k, H - 2 * k, 102, 166);
  }
  EXPECT_EQ(std::vector<std::uint8_t>(b.up_picture, b.up_picture + W * H), up);
  EXPECT_EQ(std::vector<std::uint8_t>(b.down_picture, b.down_picture + W * H), down);
  // A button reaching outside its window is refused.
  EXPECT_EQ(bevel_button("Out", 630, 10, 20, 10, 0, screens_test::SCREEN_W), 0);
  EXPECT_EQ(named_win_current()->button_count, 1);
}

} // namespace
