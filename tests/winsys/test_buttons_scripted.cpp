// Buttons driven the way a person drives them: the headless device plays a
// script of mouse moves, presses, holds and releases, input_get runs the
// event loop, and the codes it returns, the callbacks and the pixels on the
// screen are checked against what each gesture must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/mousemgr.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "winsys/button.h"
#include "winsys/support_winsys.h"
#include "winsys/window_manager.h"

namespace {

using winsys_test::run_script;
using winsys_test::screen_pixels;
using winsys_test::SCREEN_W;
using winsys_test::Session;

constexpr int BW = 40, BH = 20;
constexpr std::uint8_t UP = 40, DOWN = 41, HOVER = 42, WIN_COLOR = 20;

// Solid pictures of a button's size.
struct Pictures {
  std::vector<std::uint8_t> up = std::vector<std::uint8_t>(BW * BH, UP);
  std::vector<std::uint8_t> down = std::vector<std::uint8_t>(BW * BH, DOWN);
  std::vector<std::uint8_t> hover = std::vector<std::uint8_t>(BW * BH, HOVER);
};

// A click as a person makes it: the pointer arrives, rests, then the
// button goes down and up. (The script's "click" moves and presses in
// consecutive passes, too quick for a button to see the mouse come in.)
std::string clk(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 3\npress\nwait 3\nrelease\nwait 3\n";
}

std::uint8_t screen_at(int x, int y) {
  return screen_pixels()[static_cast<std::size_t>(y * SCREEN_W + x)];
}

// Callback log: "d7:103" = down callback of button 7 with code 103.
std::vector<std::string> calls;
void log_call(const char* what, int id, int code) {
  calls.push_back(what + std::to_string(id) + ":" + std::to_string(code));
}
void on_enter(int id, int code) {
  log_call("e", id, code);
}
void on_exit(int id, int code) {
  log_call("x", id, code);
}
void on_down(int id, int code) {
  log_call("d", id, code);
}
void on_up(int id, int code) {
  log_call("u", id, code);
}
void on_refuse(int id) {
  log_call("r", id, 0);
}

// A window at (100, 100), 300 x 200, with the cursor shown.
int make_window(unsigned flags = 0, int x = 100, int y = 100) {
  const int id = win_create(x, y, 300, 200, WIN_COLOR, flags);
  EXPECT_GT(id, 0);
  win_redraw(id);
  pointer_show();
  return id;
}

// A button at window position (x, y) with codes base+1..base+4 (enter,
// exit, down, up), drawn. Codes share the input stream with keys, so they
// keep clear of the key codes (the screen-dump key Alt+C is 302).
int make_button(int window, Pictures& p, int x, int y, int base, unsigned flags = 0) {
  const int id = button_create_image(window, x, y, BW, BH, base + 1, base + 2, base + 3, base + 4,
                                     p.up.data(), p.down.data(), p.hover.data(), flags);
  EXPECT_GT(id, 0);
  win_redraw(window);
  return id;
}

class ScriptedButtons : public ::testing::Test {
protected:
  void SetUp() override { calls.clear(); }
};

TEST_F(ScriptedButtons, PlainButtonEntersPressesReleasesAndExits) {
  Session s(0, "move 130 115\nwait 5\npress\nwait 5\nrelease\nwait 5\nmove 300 250\nwait 5\n");
  Pictures p;
  const int w = make_window();
  make_button(w, p, 10, 10, 1000); // screen 110..149 x 110..129
  EXPECT_EQ(screen_at(145, 125), UP);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1004, 1002}));
  EXPECT_EQ(screen_at(145, 125), UP) << "back at rest";
}

TEST_F(ScriptedButtons, PicturesFollowTheMouse) {
  Pictures p;
  {
    Session s(0, "move 112 112\nwait 3\n");
    const int w = make_window();
    make_button(w, p, 10, 10, 1000);
    run_script();
    EXPECT_EQ(screen_at(145, 125), HOVER);
  }
  {
    Session s(0, "move 112 112\nwait 3\npress\nwait 3\n");
    const int w = make_window();
    make_button(w, p, 10, 10, 1000);
    run_script();
    EXPECT_EQ(screen_at(145, 125), DOWN);
  }
  {
    // Released: the hover picture again.
    Session s(0, "move 112 112\nwait 3\npress\nwait 3\nrelease\nwait 3\n");
    const int w = make_window();
    make_button(w, p, 10, 10, 1000);
    run_script();
    EXPECT_EQ(screen_at(145, 125), HOVER);
  }
}

TEST_F(ScriptedButtons, LeavingWhileHeldGivesExitAndNoReleaseComingBackGivesEnter) {
  Session s(0, "move 130 115\nwait 5\npress\nwait 5\nmove 300 250\nwait 5\nmove 130 115\nwait 5\n"
               "move 300 250\nwait 5\nrelease\nwait 5\n");
  Pictures p;
  const int w = make_window();
  make_button(w, p, 10, 10, 1000);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1002, 1001, 1002}));
}

TEST_F(ScriptedButtons, HoldingRepeatsThePressEvery250Ms) {
  // Pressed, then held for 600 ms: the mouse repeats its pressed event at
  // 250 and 500 ms, and a plain button gives its down code each time.
  Session s(0, "move 130 115\nwait 5\npress\nwait 600\nrelease\nwait 5\n");
  Pictures p;
  const int w = make_window();
  make_button(w, p, 10, 10, 1000);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1003, 1003, 1004}));
}

TEST_F(ScriptedButtons, CallbacksSwallowTheirCodesUnlessPassCodeIsSet) {
  Session s(0, clk(130, 115) + clk(230, 115));
  Pictures p;
  const int w = make_window();
  const int a = make_button(w, p, 10, 10, 1000);
  const int b = make_button(w, p, 110, 10, 2000, BUTTON_PASS_CODE);
  ASSERT_EQ(button_set_callbacks(a, on_enter, on_exit, on_down, on_up), 0);
  ASSERT_EQ(button_set_callbacks(b, on_enter, on_exit, on_down, on_up), 0);
  EXPECT_EQ(run_script(), (std::vector<int>{2001, 2003, 2004}));
  const std::string sa = std::to_string(a), sb = std::to_string(b);
  EXPECT_EQ(calls, (std::vector<std::string>{"e" + sa + ":1001", "d" + sa + ":1003", "u" + sa + ":1004",
                                             "x" + sa + ":1002", "e" + sb + ":2001", "d" + sb + ":2003",
                                             "u" + sb + ":2004"}));
}

TEST_F(ScriptedButtons, RightClickOnAButtonWithoutRightSettingsDoesNothing) {
  // Right press on the button, moved off while held: no code, no drag (the
  // pointer leaving the button gives its exit). A right press where there
  // is no button drags the window.
  Session s(0, "move 130 115\nwait 5\npress right\nwait 5\nmove 160 140\nwait 5\nrelease right\nwait 5\n"
               "move 300 250\nwait 3\npress right\nwait 3\nmove 350 290\nwait 3\nrelease right\nwait 3\n");
  Pictures p;
  const int w = make_window(WIN_DRAGGABLE);
  make_button(w, p, 10, 10, 1000);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1002}));
  Rect r{};
  ASSERT_EQ(win_get_rect(w, &r), 0);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 140);
}

TEST_F(ScriptedButtons, RightButtonSettingsGiveTheirCodes) {
  Session s(0, "move 130 115\nwait 5\npress right\nwait 5\nrelease right\nwait 5\n");
  Pictures p;
  const int w = make_window();
  const int b = make_button(w, p, 10, 10, 1000);
  ASSERT_EQ(button_set_right_button(b, 1050, 1060, nullptr, nullptr), 0);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1050, 1060}));
}

TEST_F(ScriptedButtons, TogglesCheckOnReleaseOrOnPress) {
  Session s(0, clk(130, 115) + clk(130, 115) +
                   "move 230 115\nwait 3\npress\nwait 3\nrelease\nwait 3\nmove 300 250\nwait 3\n");
  Pictures p;
  const int w = make_window();
  const int on_release = make_button(w, p, 10, 10, 1000, BUTTON_TOGGLE);
  const int on_press = make_button(w, p, 110, 10, 2000, BUTTON_TOGGLE | BUTTON_TOGGLE_ON_PRESS);
  // First toggle: checked (down code) at the first release, unchecked (up
  // code) at the second. Second toggle: checked at the press, nothing at
  // the release.
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1004, 1002, 2001, 2003, 2002}));
  EXPECT_EQ(button_is_on(on_release), 0);
  EXPECT_EQ(button_is_on(on_press), 1);
  EXPECT_EQ(screen_at(245, 125), DOWN) << "a checked toggle rests down";
  EXPECT_EQ(screen_at(145, 125), UP);
}

TEST_F(ScriptedButtons, NoUncheckKeepsAToggleChecked) {
  Session s(0, clk(130, 115) + clk(130, 115));
  Pictures p;
  const int w = make_window();
  const int b = make_button(w, p, 10, 10, 1000, BUTTON_TOGGLE | BUTTON_NO_UNCHECK);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003}));
  EXPECT_EQ(button_is_on(b), 1);
}

TEST_F(ScriptedButtons, RadioGroupUnchecksThePartnerThroughItsUpCallback) {
  Session s(0, clk(130, 115) + clk(230, 115) + "move 300 250\nwait 5\n");
  Pictures p;
  const int w = make_window();
  const int a = make_button(w, p, 10, 10, 1000, BUTTON_TOGGLE);
  const int b = make_button(w, p, 110, 10, 2000, BUTTON_TOGGLE);
  const int c = make_button(w, p, 10, 60, 3000, BUTTON_TOGGLE);
  const int ids[] = {a, b, c};
  ASSERT_EQ(button_group_make_radio(3, ids), 0);
  ASSERT_EQ(button_set_callbacks(a, nullptr, nullptr, nullptr, on_up), 0);
  // A's up code is not returned: its callback gets it.
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1002, 2001, 2003, 2002}));
  EXPECT_EQ(calls, (std::vector<std::string>{"u" + std::to_string(a) + ":1004"}));
  EXPECT_EQ(button_is_on(a), 0);
  EXPECT_EQ(button_is_on(b), 1);
  EXPECT_EQ(button_is_on(c), 0);
  EXPECT_EQ(screen_at(145, 125), UP);
  EXPECT_EQ(screen_at(245, 125), DOWN);
}

TEST_F(ScriptedButtons, GroupRefusesMoreThanMaxChecked) {
  Session s(0, clk(130, 115) + clk(230, 115) + clk(130, 165) + "move 300 250\nwait 5\n");
  Pictures p;
  const int w = make_window();
  const int a = make_button(w, p, 10, 10, 1000, BUTTON_TOGGLE);
  const int b = make_button(w, p, 110, 10, 2000, BUTTON_TOGGLE);
  const int c = make_button(w, p, 10, 60, 3000, BUTTON_TOGGLE);
  const int ids[] = {a, b, c};
  ASSERT_EQ(button_group_create(3, ids, 2, on_refuse), 0);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1002, 2001, 2003, 2002, 3001, 3002}));
  EXPECT_EQ(calls, (std::vector<std::string>{"r" + std::to_string(c) + ":0"}));

  EXPECT_EQ(button_is_on(a), 1);
  EXPECT_EQ(button_is_on(b), 1);
  EXPECT_EQ(button_is_on(c), 0);
  EXPECT_EQ(screen_at(145, 175), UP) << "the refused toggle is drawn up";
}

TEST_F(ScriptedButtons, ModalWindowKeepsTheMouseFromWindowsBelow) {
  Session s(0, clk(130, 115) + clk(520, 410) + "move 600 5\nwait 5\n");
  Pictures p;
  const int below = make_window();
  make_button(below, p, 10, 10, 1000);
  const int modal = make_window(WIN_MODAL, 300, 250); // 300..599 x 250..449
  make_button(modal, p, 200, 150, 5000);              // 500..539 x 400..419
  // The click on the lower window's button is not seen; the modal window's
  // button works.
  EXPECT_EQ(run_script(), (std::vector<int>{5001, 5003, 5004, 5002}));
}

TEST_F(ScriptedButtons, ClickOnAModalWindowWhereThereIsNoButtonStopsTheSearch) {
  // The modal window lies over the lower window's button; clicking there
  // hits no button of the modal window and reaches nothing below.
  Session s(0, clk(130, 115) + "move 600 5\nwait 5\n");
  Pictures p;
  const int below = make_window();
  make_button(below, p, 10, 10, 1000);
  make_window(WIN_MODAL, 100, 100);
  EXPECT_TRUE(run_script().empty());
}

TEST_F(ScriptedButtons, ClickingALowerWindowRaisesIt) {
  Session s(0, clk(120, 120));
  const int lower = make_window();
  const int upper = make_window(0, 200, 150);
  EXPECT_EQ(win_at_point(250, 200), upper);
  run_script();
  // The lower window came to the front: its colour is where they overlap.
  const int fill = 77;
  win_fill_rect(lower, 0, 0, 300, 200, fill);
  win_redraw(lower);
  EXPECT_EQ(screen_at(350, 280), fill);
}

TEST_F(ScriptedButtons, DraggingADraggableWindowFollowsTheMouse) {
  Session s(0, "move 150 150\nwait 3\npress\nwait 3\nmove 170 160\nwait 3\nmove 230 190\nwait 3\nrelease\n"
               "wait 3\nmove 600 20\nwait 3\n");
  Pictures p;
  const int w = make_window(WIN_DRAGGABLE);
  make_button(w, p, 10, 10, 1000);
  // A stripe to find the window by on the screen.
  win_fill_rect(w, 0, 100, 300, 1, 99);
  run_script();
  Rect r{};
  ASSERT_EQ(win_get_rect(w, &r), 0);
  EXPECT_EQ(r.left, 180);
  EXPECT_EQ(r.top, 140);
  // The screen shows it there, and the background where it was.
  EXPECT_EQ(screen_at(181 + 150, 240), 99);
  EXPECT_EQ(screen_at(120, 239), 0);
  EXPECT_EQ(screen_at(185, 145), WIN_COLOR);
  EXPECT_EQ(screen_at(200, 155), UP) << "its button moved with it";
}

TEST_F(ScriptedButtons, DraggingStopsAtTheScreenEdges) {
  Session s(0, "move 150 150\nwait 3\npress\nwait 3\nmove 0 0\nwait 3\nrelease\nwait 3\n");
  const int w = make_window(WIN_DRAGGABLE);
  run_script();
  Rect r{};
  ASSERT_EQ(win_get_rect(w, &r), 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
}

TEST_F(ScriptedButtons, DisablingTheHoveredButtonQueuesItsExitOnce) {
  Session s(0, "move 130 115\nwait 5\n");
  Pictures p;
  const int w = make_window();
  const int b = make_button(w, p, 10, 10, 1000);
  EXPECT_EQ(run_script(), (std::vector<int>{1001}));
  ASSERT_EQ(button_disable(b), 0);
  EXPECT_EQ(input_dequeue(), 1002);
  EXPECT_EQ(input_dequeue(), -1);
  EXPECT_EQ(run_script(), std::vector<int>{});
}

TEST_F(ScriptedButtons, AnInvisibleHotAreaStillGivesCodes) {
  Session s(0, clk(130, 115));
  const int w = make_window();
  const int b = button_create_image(w, 10, 10, BW, BH, 1, 2, 3, 4, nullptr, nullptr, nullptr, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(run_script(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(screen_at(130, 115 + 8), WIN_COLOR) << "nothing was drawn";
}

TEST_F(ScriptedButtons, MaskLimitsTheHotArea) {
  // Only the left half of the button belongs to it.
  Session s(0, clk(145, 115) + clk(115, 115));
  Pictures p;
  const int w = make_window();
  const int b = make_button(w, p, 10, 10, 1000);
  std::vector<std::uint8_t> mask(BW * BH, 0);
  for (int y = 0; y < BH; ++y)
    for (int x = 0; x < BW / 2; ++x)
      mask[static_cast<std::size_t>(y * BW + x)] = 1;
  ASSERT_EQ(button_set_mask(b, mask.data()), 0);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1004}));
}

TEST_F(ScriptedButtons, ADragHandleDragsItsWindowAndComesBackUp) {
  Session s(
      0, "move 130 115\nwait 3\npress\nwait 3\nmove 160 135\nwait 3\nrelease\nwait 3\nmove 600 20\nwait 3\n");
  Pictures p;
  const int w = make_window();
  make_button(w, p, 10, 10, 1000, BUTTON_DRAG_HANDLE);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1003, 1002}));
  Rect r{};
  ASSERT_EQ(win_get_rect(w, &r), 0);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(screen_at(130 + 48, 120 + 28), UP) << "the handle at its new place, drawn up";
}

TEST_F(ScriptedButtons, MovingFromOneWindowsButtonToAnothersExitsTheFirstBeforeEnteringTheSecond) {
  // Two windows side by side, overlapping a little (the right one, on top,
  // is kept on the screen at x 340); its button spans 350..389.
  Session s(0, "move 130 115\nwait 3\nmove 370 115\nwait 3\n");
  Pictures p;
  const int left = make_window(0, 100, 100);
  const int right = make_window(0, 400, 100);
  make_button(left, p, 10, 10, 1000);
  make_button(right, p, 10, 10, 2000);
  EXPECT_EQ(run_script(), (std::vector<int>{1001, 1002, 2001}));
  EXPECT_EQ(button_last_window(), right);
}

std::vector<std::string> sounds;
void press_sound(int id, int code) {
  sounds.push_back("press " + std::to_string(id) + ":" + std::to_string(code));
}
void release_sound(int id, int code) {
  sounds.push_back("release " + std::to_string(id) + ":" + std::to_string(code));
}

TEST_F(ScriptedButtons, SoundsPlayWhenTheButtonVisiblyGoesDownAndUp) {
  Session s(0, clk(130, 115) + "move 600 20\nwait 3\n");
  Pictures p;
  const int w = make_window();
  const int b = make_button(w, p, 10, 10, 1000);
  ASSERT_EQ(button_set_sound_hooks(b, press_sound, release_sound), 0);
  sounds.clear();
  run_script();
  // Down at the press; at the release the hover picture shows (no sound);
  // up again when the mouse leaves.
  const std::string id = std::to_string(b);
  EXPECT_EQ(sounds, (std::vector<std::string>{"press " + id + ":1003", "release " + id + ":1004"}));
}

} // namespace
