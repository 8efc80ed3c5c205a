// The install panel driven by headless scripts: leaving, the focus order,
// Next from the edit box and the mouse, type changes, and its frames in
// the screen's pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "installer/install_types.h"
#include "installer/panel_layout.h"
#include "installer/screens.h"
#include "installer/state.h"
#include "screens/support_screens.h"
#include "winsys/named_window.h"
#include "winsys/window_manager.h"

namespace {

using screens_test::background_at;
using screens_test::BODY_FONT_HEIGHT;
using screens_test::FocusFrame;
using screens_test::SCREEN_W;
using screens_test::Screens;
using screens_test::ScreenSetup;
using screens_test::TITLE_FONT_HEIGHT;
using Names = std::vector<std::string>;

constexpr std::int32_t MB = 1'000'000;
// The panel's left edge: x 90 moved to the next multiple of 4, as every
// named window is placed.
constexpr int PANEL_LEFT = 92;
// Moves the cursor off the panel first.
const std::string AWAY = "move 600 20\n";

// Both labels are four glyphs of 7 pixels.
PanelLayout layout_for(int types, int rows, int drives) {
  return panel_layout(rows, BODY_FONT_HEIGHT, TITLE_FONT_HEIGHT, types, drives, 28);
}

int rgb_index(int r, int g, int b) {
  return color_rgb_to_index((r << 10) | (g << 5) | b);
}

struct PanelRun {
  int result;
  std::string dest;
};

PanelRun run_panel(const ScreenSetup& setup) {
  Screens screens(setup);
  const int result = screen_install_panel();
  EXPECT_EQ(Screens::idle_ends, 0) << "the panel waited past the script";
  EXPECT_FALSE(named_win_exists("InstallPanel"));
  return {result, installer.dest_dir};
}

TEST(InstallPanel, KeysLeaveOrGoOn) {
  struct Case {
    const char* script;
    int result;
    const char* dest;
  };
  const Case cases[] = {
      {"key Escape", SCREEN_QUIT, ""},
      {"key Alt+X", SCREEN_QUIT, ""},
      {"key Alt+F4", SCREEN_QUIT, ""},
      {"key Tab\nkey Tab\nkey Return", SCREEN_GO_ON, "C:\\QUILLVAN"},           // Return in the edit box
      {"key Tab\nkey Tab\ntype 2\nkey Return", SCREEN_GO_ON, "C:\\QUILLVAN2"},  // typed text kept
      {"key Tab\nkey Down\nkey Tab\nkey Return", SCREEN_GO_ON, "D:\\QUILLVAN"}, // second drive
      {"key Tab\nkey Tab\nkey Tab\nkey Return", SCREEN_QUIT, ""},               // Return on Exit
      {"key Tab\nkey Tab\nkey Tab\nkey Space", SCREEN_QUIT, ""},                // blank on Exit
      {"hold Shift\nkey Tab\nrelease Shift\nkey Space", SCREEN_GO_ON, "C:\\QUILLVAN"}, // blank on Next
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ScreenSetup setup;
    setup.script = AWAY + c.script + "\nwait 50\nkey Escape\n";
    const PanelRun run = run_panel(setup);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.dest, c.dest);
  }
}

TEST(InstallPanel, FocusOrder) {
  struct Case {
    int types;
    const char* script;
    Names trace;
  };
  const Case cases[] = {
      {2,
       "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab",
       {"TypeList", "DriveList", "Editbox", "Exit", "Next", "TypeList"}},
      {2, "hold Shift\nkey Tab\nkey Tab\nrelease Shift", {"TypeList", "Next", "Exit"}},
      {1, "key Tab\nkey Tab\nkey Tab\nkey Tab", {"DriveList", "Editbox", "Exit", "Next", "DriveList"}},
      {2,
       "key Tab\nkey Tab\nkey Up\nkey Tab\nkey Down\nkey Right\nkey Left\nkey Up",
       {"TypeList", "DriveList", "Editbox", "DriveList", "Editbox", "Exit", "Next", "Exit", "Editbox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ScreenSetup setup;
    setup.type_sizes.assign(static_cast<std::size_t>(c.types), MB);
    setup.script = AWAY + c.script + "\nkey Escape\n";
    Screens screens(setup);
    EXPECT_EQ(screen_install_panel(), SCREEN_QUIT);
    EXPECT_EQ(screens_test::focus_trace(), c.trace);
  }
}

TEST(InstallPanel, MousePressFocusesNextAndReleasePerformsIt) {
  const PanelLayout p = layout_for(2, 3, 2);
  const int nx = PANEL_LEFT + p.next_button.x + p.next_button.w / 2;
  const int ny = p.y + p.next_button.y + p.next_button.h / 2;
  ScreenSetup setup;
  setup.script = AWAY + "move " + std::to_string(nx) + " " + std::to_string(ny) +
                 "\npress\nwait 300\nrelease\nwait 50\nkey Escape\n";
  Screens screens(setup);
  EXPECT_EQ(screen_install_panel(), SCREEN_GO_ON);
  EXPECT_EQ(installer.dest_dir, "C:\\QUILLVAN");
  const auto& frames = screens_test::focus_frames();
  ASSERT_EQ(screens_test::focus_trace(), (Names{"TypeList", "Next"}));
  // While the button is held the focus frame is already on Next.
  const FocusFrame& held = frames[1];
  const int highlight = rgb_index(31, 31, 11), black = rgb_index(0, 0, 0);
  auto at = [&](int x, int y) { return held.pixels[(p.y + y) * SCREEN_W + PANEL_LEFT + x]; };
  EXPECT_EQ(at(p.next_focus.x, p.next_focus.y), highlight);
  EXPECT_EQ(at(p.next_focus.x + p.next_focus.w, p.next_focus.y + p.next_focus.h), highlight);
  EXPECT_EQ(at(p.type_focus.x, p.type_focus.y), black);
}

TEST(InstallPanel, TypeChangeRefillsTheDriveList) {
  // Type 0 fits both drives, type 1 only C: (500 MB), type 2 none.
  ScreenSetup setup;
  setup.type_sizes = {100 * MB, 190 * MB, 1000 * MB};
  setup.script = AWAY + "key Down\nkey Tab\nhold Shift\nkey Tab\nrelease Shift\nkey Down\nkey Tab\nkey "
                        "Tab\nkey Return\nwait 20\n"
                        "key Escape\n";
  Screens screens(setup);
  EXPECT_EQ(screen_install_panel(), SCREEN_QUIT);
  EXPECT_EQ(Screens::messages, (Names{"No drives free"})); // Next refused with the empty list
  EXPECT_EQ(installer.dest_dir, "");
  ASSERT_EQ(screens_test::focus_trace(),
            (Names{"TypeList", "DriveList", "TypeList", "DriveList", "Editbox"}));

  const PanelLayout p = layout_for(3, 3, 2);
  const int black = rgb_index(0, 0, 0), grey = rgb_index(26, 26, 26);
  const int row_h = BODY_FONT_HEIGHT + 1;
  // Counts the pixels of `frame` in row `row` of the drive list, x from
  // `x0` to `x1` (panel coordinates), that satisfy `pred`.
  auto count = [&](const FocusFrame& frame, int row, int x0, int x1, const std::function<bool(int)>& pred) {
    int n = 0;
    for (int y = p.y4 + row * row_h; y < p.y4 + (row + 1) * row_h - 1; ++y)
      for (int x = x0; x < x1; ++x)
        n += pred(frame.pixels[(p.y + y) * SCREEN_W + PANEL_LEFT + x]) ? 1 : 0;
    return n;
  };
  const auto ink = [&](int v) { return v != black; };
  const auto& frames = screens_test::focus_frames();
  EXPECT_GT(count(frames[0], 1, 95, 365, ink), 0); // D: shown for type 0
  EXPECT_GT(count(frames[1], 0, 95, 365, ink), 0); // C: for type 1 ...
  EXPECT_EQ(count(frames[1], 1, 95, 365, ink), 0); // ... alone
  // Type 2: no rows, the ErrNoSpace text centred across the panel in grey.
  const int text_w = screens_test::body_text_width("No space");
  const int text_x = (PANEL_WIDTH - text_w) / 2;
  EXPECT_EQ(count(frames[3], 0, 95, text_x - 1, ink), 0);
  EXPECT_EQ(count(frames[3], 1, 95, 365, ink), 0);
  EXPECT_GT(count(frames[3], 0, text_x, text_x + text_w, [&](int v) { return v == grey; }), 0);
}

TEST(InstallPanel, ArrowButtonsMoveTheSelectionAndTheFocus) {
  // Four types in three rows and four drives in three: both lists get arrows.
  const PanelLayout p = layout_for(4, 3, 4);
  ASSERT_TRUE(p.type_arrows && p.drive_arrows);
  struct Case {
    const PanelBox* arrow;
    int presses;
    int type;
    const char* dest;
    const char* focus;
  };
  const Case cases[] = {
      {&p.types_down, 2, 2, "C:\\QUILLVAN", "TypeList"},
      {&p.types_up, 1, 0, "C:\\QUILLVAN", "TypeList"}, // nothing above the first row
      {&p.drives_down, 3, 0, "F:\\QUILLVAN", "DriveList"},
      {&p.drives_up, 1, 0, "C:\\QUILLVAN", "DriveList"},
  };
  for (const Case& c : cases) {
    std::string clicks;
    const int x = PANEL_LEFT + c.arrow->x + 7, y = p.y + c.arrow->y + 7;
    for (int i = 0; i < c.presses; ++i)
      clicks += "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 50\n";
    SCOPED_TRACE(clicks);
    ScreenSetup setup;
    setup.type_sizes.assign(4, MB);
    setup.drives = 4;
    // Tab from the arrows' list to the edit box: one step from the drive
    // list, two from the type list.
    const std::string to_edit = std::string(c.focus) == "TypeList" ? "key Tab\nkey Tab\n" : "key Tab\n";
    setup.script = "key Tab\n" + clicks + to_edit + "key Return\nwait 20\nkey Escape\n";
    Screens screens(setup);
    EXPECT_EQ(screen_install_panel(), SCREEN_GO_ON);
    EXPECT_EQ(current_type, c.type);
    EXPECT_EQ(installer.dest_dir, c.dest);
    const Names trace = screens_test::focus_trace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[1], "DriveList");
    EXPECT_EQ(trace[2], c.focus == std::string("DriveList") ? "Editbox" : "TypeList");
  }
}

TEST(InstallPanel, NoDriveForTheFirstTypeIsToldOnceAndNextRefused) {
  ScreenSetup setup;
  setup.type_sizes = {1000 * MB};
  setup.script = AWAY + "key Tab\nkey Return\nwait 20\nkey Escape\n";
  const PanelRun run = run_panel(setup);
  EXPECT_EQ(run.result, SCREEN_QUIT);
  EXPECT_EQ(Screens::messages, (Names{"No drives free", "No drives free"}));
}

TEST(InstallPanel, NotCreatedWhenNoWindowIsFree) {
  Screens screens({});
  for (int i = 1; i < NAMED_WIN_COUNT; ++i)
    ASSERT_GE(named_win_create(("w" + std::to_string(i)).c_str(), 0, 0, 8, 8, 0, WIN_HIDDEN), 0);
  EXPECT_EQ(screen_install_panel(), SCREEN_NOT_CREATED);
  EXPECT_STREQ(named_win_current()->name, "Main");
}

// The panel's edges, the control frames, the button borders and the focus
// outlines in the screen's pixels, against the background pushed through
// the intensity table by plain loops.
TEST(InstallPanel, FramesInPixels) {
  struct Case {
    int types, rows, drives;
  };
  for (const Case c : {Case{1, 3, 2}, Case{2, 3, 2}, Case{3, 3, 2}, Case{7, 3, 2}, Case{7, 7, 2}}) {
    SCOPED_TRACE("types " + std::to_string(c.types) + " rows " + std::to_string(c.rows));
    ScreenSetup setup;
    setup.type_sizes.assign(static_cast<std::size_t>(c.types), MB);
    setup.rows = c.rows;
    setup.script = AWAY + "wait 10\nkey Escape\n";
    Screens screens(setup);
    ASSERT_EQ(screen_install_panel(), SCREEN_QUIT);
    const PanelLayout p = layout_for(c.types, c.rows, c.drives);
    ASSERT_FALSE(screens_test::focus_frames().empty());
    const FocusFrame& f = screens_test::focus_frames().front();

    // The panel as built before any control: darkened, raised border.
    const int w = PANEL_WIDTH, h = p.height;
    std::vector<std::uint8_t> want(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        want[y * w + x] = intensity_table[background_at(PANEL_LEFT + x, p.y + y)][76];
    std::vector<std::pair<int, int>> checked; // ring pixels to compare
    auto ring = [&](int x0, int y0, int rw, int rh, int c1, int c2) {
      auto put = [&](int x, int y, int col) {
        want[y * w + x] = intensity_table[want[y * w + x]][col];
        checked.emplace_back(x, y);
      };
      for (int x = x0; x < x0 + rw; ++x)
        put(x, y0, c1);
      for (int x = x0; x < x0 + rw; ++x)
        put(x, y0 + rh - 1, c2);
      for (int y = y0; y < y0 + rh; ++y)
        put(x0, y, c1);
      for (int y = y0; y < y0 + rh; ++y)
        put(x0 + rw - 1, y, c2);
    };
    auto frame = [&](const PanelBox& b, int n, int c1, int c2) {
      for (int i = 0; i < n; ++i)
        ring(b.x + i, b.y + i, b.w - 2 * i, b.h - 2 * i, c1, c2);
    };
    frame({0, 0, w, h}, 3, 166, 102);
    if (p.type_list)
      frame(p.type_frame, 3, 64, 166);
    frame(p.drive_frame, 3, 64, 166);
    frame(p.edit_frame, 3, 64, 166);
    frame(p.exit_button, 2, 166, 102);
    frame(p.next_button, 2, 166, 102);
    int compared = 0;
    for (const auto& [x, y] : checked) {
      if (f.under_cursor(PANEL_LEFT + x, p.y + y))
        continue;
      ASSERT_EQ(f.pixels[(p.y + y) * SCREEN_W + PANEL_LEFT + x], want[y * w + x]) << x << "," << y;
      ++compared;
    }
    EXPECT_GT(compared, 2000);
    // Outside the panel the background is untouched.
    for (int y : {p.y - 1, p.y + h})
      EXPECT_EQ(f.pixels[y * SCREEN_W + PANEL_LEFT + 10], background_at(PANEL_LEFT + 10, y));
    EXPECT_EQ(f.pixels[(p.y + 10) * SCREEN_W + PANEL_LEFT - 1], background_at(PANEL_LEFT - 1, p.y + 10));

    // The first control's outline is highlighted, the others are black.
    const int highlight = rgb_index(31, 31, 11), black = rgb_index(0, 0, 0);
    auto outline = [&](const PanelBox& b, int color) {
      for (int x = b.x; x <= b.x + b.w; ++x)
        for (int y : {b.y, b.y + b.h})
          if (!f.under_cursor(PANEL_LEFT + x, p.y + y))
            ASSERT_EQ(f.pixels[(p.y + y) * SCREEN_W + PANEL_LEFT + x], color) << x << "," << y;
      for (int y = b.y; y <= b.y + b.h; ++y)
        for (int x : {b.x, b.x + b.w})
          if (!f.under_cursor(PANEL_LEFT + x, p.y + y))
            ASSERT_EQ(f.pixels[(p.y + y) * SCREEN_W + PANEL_LEFT + x], color) << x << "," << y;
    };
    if (p.type_list)
      outline(p.type_focus, highlight);
    outline(p.drive_focus, p.type_list ? black : highlight);
    outline(p.edit_focus, black);
    outline(p.exit_focus, black);
    outline(p.next_focus, black);
  }
}

} // namespace
