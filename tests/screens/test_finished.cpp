// The finished screen: its window, its message and the ways to end it.
#include <gtest/gtest.h>

#include <string>

#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "installer/panel_layout.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "platform/rect.h"
#include "screens/support_screens.h"
#include "winsys/named_window.h"

namespace {

using screens_test::BODY_FONT_HEIGHT;
using screens_test::Screens;
using screens_test::ScreenSetup;

// The OK button's middle on the screen: the window lies at (140, 139)
// (x 139 moved to a multiple of 4); the button is "OK" (14 pixels) + 45
// wide, L + 7 high, 10 pixels from the right and bottom edges.
constexpr int OK_W = 14 + 45, OK_H = BODY_FONT_HEIGHT + 7;
constexpr int OK_X = 140 + 360 - OK_W - 10 + OK_W / 2;
constexpr int OK_Y = 139 + 200 - OK_H - 10 + OK_H / 2;

TEST(FinishedScreen, EndsWithGoOn) {
  const std::string click = "move " + std::to_string(OK_X) + " " + std::to_string(OK_Y) +
                            "\npress\nwait 100\n"
                            "release\n";
  for (const std::string& script :
       {std::string("key Escape"), std::string("key Return"), std::string("key Space"), click}) {
    SCOPED_TRACE(script);
    ScreenSetup setup;
    setup.script = "move 10 10\n" + script + "\nwait 50\n";
    Screens screens(setup);
    pointer_show(); // as the installing screen leaves it
    EXPECT_EQ(screen_finished(), SCREEN_GO_ON);
    EXPECT_EQ(Screens::idle_ends, 0);
    // The window stays on show.
    ASSERT_GE(named_win_select("Finished"), 0);
    Rect r{};
    named_win_get_rect(r);
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.top, 139);
    EXPECT_EQ(r.right - r.left + 1, 360);
    EXPECT_EQ(r.bottom - r.top + 1, 200);
  }
}

TEST(FinishedScreen, MessageLinesAreWhite) {
  ScreenSetup setup;
  setup.script = "move 10 10\nwait 10\nkey Escape\n";
  Screens screens(setup);
  ASSERT_EQ(screen_finished(), SCREEN_GO_ON);
  ASSERT_GE(named_win_select("Finished"), 0);
  const std::uint8_t* px = named_win_get_buffer();
  const int white = color_rgb_to_index(0x7FFF);
  // "All done." and "Goodbye." on two lines from (10, 10): the first glyph's
  // top-left pixel of each line is ink.
  int lines_with_ink = 0;
  for (int line = 0; line < 3; ++line) {
    int ink = 0;
    for (int y = 10 + line * BODY_FONT_HEIGHT; y < 10 + (line + 1) * BODY_FONT_HEIGHT; ++y)
      for (int x = 10; x < 10 + 60; ++x)
        ink += px[y * FINISHED_WIDTH + x] == white ? 1 : 0;
    lines_with_ink += ink > 0 ? 1 : 0;
  }
  EXPECT_EQ(lines_with_ink, 2);
}

} // namespace
