// Buttons driven by the mouse as a script drives it: the hot spot placed and
// the buttons set once per input cycle, then the buttons asked what that
// cycle did. Codes, callbacks, states and the pictures on the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/support_fake_device.h"
#include "support_window_system.h"
#include "winsys/button.h"
#include "winsys/window_manager.h"

using test_support::fake;

namespace {

// The window sits at screen (100,100) and is 200 by 100; its buffer is read row by row, so window
// point (10,10) is index 10*200+10 = 2010.
constexpr int WX = 100, WY = 100, WW = 200, WH = 100;
// Every picture array is BW*BH = 200 bytes, one colour index per pixel.
constexpr int BW = 20, BH = 10;
constexpr std::uint8_t WINDOW_COLOR = 3;
// Bit masks for the held buttons passed to mouse and mouse_cycle; 0 means nothing is held.
constexpr unsigned LEFT = 1, RIGHT = 2;

// These live at file scope because callbacks are plain function pointers; SetUp empties them
// before each test.
std::vector<std::pair<int, int>> calls; // (button id, code) of callbacks
// Ids handed to refuse when a group turns down a check.
std::vector<int> refusals;
void record(int id, int code) {
  calls.emplace_back(id, code);
}
void refuse(int id) {
  refusals.push_back(id);
}

// Each picture is one solid index (10 up, 20 down, 30 hover), so a single screen_at or buffer read
// shows which picture is on.
struct Images {
  std::vector<std::uint8_t> up = std::vector<std::uint8_t>(BW * BH, 10);
  std::vector<std::uint8_t> down = std::vector<std::uint8_t>(BW * BH, 20);
  std::vector<std::uint8_t> hover = std::vector<std::uint8_t>(BW * BH, 30);
};

// Each test starts with the pointer shown, one window drawn at (WX,WY) and the mouse outside it,
// so the first cycle over a button starts with nothing hovered.
class Buttons : public test_support::WindowSystem {
protected:
  void SetUp() override {
    WindowSystem::SetUp();
    calls.clear();
    refusals.clear();
    pointer_show();
    window = win_create(WX, WY, WW, WH, WINDOW_COLOR, 0);
    win_redraw(window);
    // (5,5) lies left of and above the window, so no window is under the mouse.
    mouse(5, 5, 0); // away from every window
  }

  // A button at window position (x, y) with codes 1..4 plus `base`.
  int make(int x, int y, unsigned flags, int base = 0, int on = -1) {
    // A negative `on` selects the fixture window. Codes follow the order enter, exit, down, up;
    // base 10 gives 11, 12, 13, 14.
    return button_create_image(on < 0 ? window : on, x, y, BW, BH, base + 1, base + 2, base + 3, base + 4,
                               images.up.data(), images.down.data(), images.hover.data(), flags);
  }
  // Screen position of a point inside the button at window position (x, y).
  static int sx(int x) { return WX + x + 5; }
  static int sy(int y) { return WY + y + 5; }

  // Hover, press and release on the button at (x, y): the three codes.
  // The mouse first rests on a free spot of the window, so that the hover
  // cycle starts from no button.
  std::vector<int> click(int x, int y, unsigned which = LEFT) {
    // The rest point (295,195) is inside the window but far from the buttons the tests make, so
    // the hover cycle that follows always gives an enter code.
    mouse_cycle(WX + WW - 5, WY + WH - 5, 0);
    std::vector<int> codes;
    // Each entry is the cycle's code, or -1 when that cycle gives none.
    codes.push_back(mouse_cycle(sx(x), sy(y), 0));
    codes.push_back(mouse_cycle(sx(x), sy(y), which));
    codes.push_back(mouse_cycle(sx(x), sy(y), 0));
    return codes;
  }

  // Window id returned by win_create in SetUp.
  int window = 0;
  Images images;
};

TEST_F(Buttons, PlainButtonGivesEnterDownUpExitAndShowsItsPictures) {
  const int id = make(10, 10, 0);
  ASSERT_GT(id, 0);
  // Index 2010 is the button's top-left pixel in the window buffer, filled before any redraw.
  EXPECT_EQ(win_get_buffer(window)[10 * WW + 10], 10) << "the up picture goes into the buffer at creation";
  win_redraw(window);
  // Screen (115,110) is button pixel (5,0) after win_redraw copies the buffer out.
  EXPECT_EQ(screen_at(sx(10), WY + 10), 10);

  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
  // Screen (110,110) is the button's top-left pixel; the cycle draws the new picture straight to
  // the screen without a redraw.
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 30) << "hover picture";
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), LEFT), 3);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 20) << "down picture";
  // Holding the button over a second cycle repeats no code.
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), LEFT), -1) << "held";
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 4);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 30);
  // Screen (200,150) is inside the window but off the button: exit code 2 and the up picture
  // return.
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), 2) << "left the button, inside the window";
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 10);
  EXPECT_EQ(button_last_window(), window);
  EXPECT_EQ(button_window(id), window);
}

// Leaving while held gives exit 2; coming back while held gives enter 1 but no second down code.
TEST_F(Buttons, LeavingWhileHeldGivesExitAndNoReleaseCodeComingBackGivesEnter) {
  make(10, 10, 0);
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), LEFT), 3);
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), LEFT), 2);
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), LEFT), 1) << "back over it while held";
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), LEFT), 2);
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), -1) << "released elsewhere: no up code";
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
}

// (5,5) is outside every window, so leaving the window counts as leaving the button; the exit code
// comes once, and the next cycle outside gives -1.
TEST_F(Buttons, LeavingTheWindowGivesTheExitCode) {
  make(10, 10, 0);
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
  EXPECT_EQ(mouse_cycle(5, 5, 0), 2);
  EXPECT_EQ(mouse_cycle(6, 6, 0), -1);
}

// With all three pictures null the button draws nothing, so the buffer keeps the fill colour 7,
// yet hover, press and release still give 11, 13 and 14.
TEST_F(Buttons, AButtonWithoutPicturesIsAnInvisibleHotArea) {
  win_fill_rect(window, 0, 0, WW, WH, 7);
  const int id = button_create_image(window, 30, 30, BW, BH, 11, 12, 13, 14, nullptr, nullptr, nullptr, 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ((std::vector<int>{click(30, 30)}), (std::vector<int>{11, 13, 14}));
  EXPECT_EQ(win_get_buffer(window)[30 * WW + 30], 7);
}

// WIN_DRAGGABLE is set straight on the window's flags, so a left press would start a drag.
TEST_F(Buttons, ARightClickOnAButtonWithoutRightSettingsDoesNothingNotEvenDrag) {
  win_find(window)->flags |= WIN_DRAGGABLE;
  make(10, 10, 0);
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
  mouse(sx(10), sy(10), RIGHT);
  // What a drag would read.
  fake.mouse_states.push_back(DeviceMouseState{0, 0, RIGHT, true, sx(10) + 40, sy(10) + 40});
  fake.mouse_states.push_back(DeviceMouseState{0, 0, 0, true, sx(10) + 40, sy(10) + 40});
  // The right press gives no code and the window stays at (WX,WY).
  EXPECT_EQ(win_process_input(), -1);
  Rect r{};
  win_get_rect(window, &r);
  EXPECT_EQ(r.left, WX);
  EXPECT_EQ(r.top, WY);
  EXPECT_EQ(fake.mouse_states.size(), 2u) << "no drag read the mouse";
  // Drops the unread states so no later read sees them.
  fake.mouse_states.clear();
}

TEST_F(Buttons, RightButtonSettingsGiveTheRightCodes) {
  const int id = make(10, 10, 0);
  // Right-down code 21, right-up 22; the null first callback lets 21 return, record takes 22.
  ASSERT_EQ(button_set_right_button(id, 21, 22, nullptr, record), 0);
  EXPECT_NE(button_find(id, nullptr)->flags & BUTTON_RIGHT, 0u);
  // click rests, hovers, then presses and releases the right button, so codes[1] is the right-down
  // code and codes[2] the right-up.
  const auto codes = click(10, 10, RIGHT);
  EXPECT_EQ(codes[1], 21);
  EXPECT_EQ(codes[2], -1) << "the right-up callback swallows its code";
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{id, 22}}));
  // Codes of -1 with null callbacks clear BUTTON_RIGHT again.
  ASSERT_EQ(button_set_right_button(id, -1, -1, nullptr, nullptr), 0);
  EXPECT_EQ(button_find(id, nullptr)->flags & BUTTON_RIGHT, 0u);
}

// quiet has callbacks only, so each code goes to record and the cycle returns -1; loud has
// BUTTON_PASS_CODE, so record sees each code and the cycle returns it too.
TEST_F(Buttons, CallbacksSwallowTheCodeUnlessThePassFlagIsSet) {
  const int quiet = make(10, 10, 0);
  const int loud = make(50, 10, BUTTON_PASS_CODE, 10);
  button_set_callbacks(quiet, record, record, record, record);
  button_set_callbacks(loud, record, record, record, record);
  EXPECT_EQ(click(10, 10), (std::vector<int>{-1, -1, -1}));
  // Leaving quiet gives exit 2 to the callback, which is why {quiet, 2} sits before loud's entries
  // in calls.
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), -1);
  EXPECT_EQ(click(50, 10), (std::vector<int>{11, 13, 14}));
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{
                       {quiet, 1}, {quiet, 3}, {quiet, 4}, {quiet, 2}, {loud, 11}, {loud, 13}, {loud, 14}}));
}

// A plain toggle changes on release: turning on gives the down code 3, turning off the up code 4,
// and the press itself gives -1.
TEST_F(Buttons, TogglesChangeOnReleaseOrOnPressAndMayRefuseToUncheck) {
  const int plain = make(10, 10, BUTTON_TOGGLE);
  EXPECT_EQ(click(10, 10), (std::vector<int>{1, -1, 3}));
  EXPECT_EQ(button_is_on(plain), 1);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 30) << "the hover picture after the release";
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), 2);
  // Off the button, a checked toggle shows its down picture (20) instead of up.
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 20) << "a checked toggle rests down";
  EXPECT_EQ(click(10, 10), (std::vector<int>{1, -1, 4}));
  EXPECT_EQ(button_is_on(plain), 0);
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), 2);

  // BUTTON_TOGGLE_ON_PRESS moves the change to the press: 13 on press, nothing on release, then
  // exit 12 on leaving.
  const int on_press = make(50, 10, BUTTON_TOGGLE | BUTTON_TOGGLE_ON_PRESS, 10);
  EXPECT_EQ(click(50, 10), (std::vector<int>{11, 13, -1}));
  EXPECT_EQ(button_is_on(on_press), 1);
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), 12);

  // BUTTON_NO_UNCHECK keeps the toggle checked: a second press changes nothing and gives -1.
  const int sticky = make(90, 10, BUTTON_TOGGLE | BUTTON_TOGGLE_ON_PRESS | BUTTON_NO_UNCHECK, 20);
  EXPECT_EQ(click(90, 10), (std::vector<int>{21, 23, -1}));
  EXPECT_EQ(click(90, 10)[1], -1) << "cannot be unchecked by a click";
  EXPECT_EQ(button_is_on(sticky), 1);

  // Without BUTTON_TOGGLE the toggle-only flags are dropped.
  const int not_toggle = make(130, 10, BUTTON_NO_UNCHECK | BUTTON_TOGGLE_ON_PRESS, 30);
  // The flags are read back from the button as stored at creation.
  EXPECT_EQ(button_find(not_toggle, nullptr)->flags & (BUTTON_NO_UNCHECK | BUTTON_TOGGLE_ON_PRESS), 0u);
}

// a has only an up callback; b has none, so b's codes come back from the cycle.
TEST_F(Buttons, RadioGroupUnchecksThePartnerThroughItsUpCallback) {
  const int a = make(10, 10, BUTTON_TOGGLE);
  const int b = make(50, 10, BUTTON_TOGGLE, 10);
  button_set_callbacks(a, nullptr, nullptr, nullptr, record);
  const int ids[] = {a, b};
  // Radio: checking one member unchecks the others.
  ASSERT_EQ(button_group_make_radio(2, ids), 0);
  EXPECT_EQ(click(10, 10)[2], 3) << "a's down code; its up callback is not called";
  EXPECT_EQ(button_is_on(a), 1);
  EXPECT_TRUE(calls.empty());
  // After a is checked, leaving shows its down picture (20) at screen (110,110).
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), 2);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 20);

  // Checking b unchecks a through a's up callback, so calls gets {a, 4} and a's picture is redrawn
  // up (10).
  EXPECT_EQ(click(50, 10)[2], 13) << "b's down code";
  EXPECT_EQ(button_is_on(a), 0);
  EXPECT_EQ(button_is_on(b), 1);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{a, 4}}));
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 10) << "a redrawn up";
  // The group counts only b as checked.
  EXPECT_EQ(button_find(b, nullptr)->group->checked_count, 1);
}

TEST_F(Buttons, AGroupRefusesTheThirdOfTwoAndCallsTheRefusal) {
  const int ids[] = {make(10, 10, BUTTON_TOGGLE), make(50, 10, BUTTON_TOGGLE, 10),
                     make(90, 10, BUTTON_TOGGLE, 20)};
  // Three toggles, at most 2 checked, refuse called on the check over that limit.
  ASSERT_EQ(button_group_create(3, ids, 2, refuse), 0);
  EXPECT_EQ(click(10, 10)[2], 3);
  EXPECT_EQ(click(50, 10)[2], 13);
  // The third check is refused: -1 from the cycle, its id passed to refuse, the button left off.
  EXPECT_EQ(click(90, 10)[2], -1);
  EXPECT_EQ(refusals, std::vector<int>{ids[2]});
  EXPECT_EQ(button_is_on(ids[2]), 0);
  // Screen (190,110) is the third button's top-left; it shows the up picture (10) again.
  EXPECT_EQ(screen_at(WX + 90, WY + 10), 10) << "drawn up again";
  // Unchecking one makes room.
  EXPECT_EQ(click(10, 10)[2], 4);
  EXPECT_EQ(click(90, 10)[2], 23);
}

TEST_F(Buttons, GroupsRefuseUnknownIdsAndTooManyMembers) {
  const int a = make(10, 10, BUTTON_TOGGLE);
  const int unknown[] = {a, 999};
  // One unknown id (999) fails the whole call before any member is changed.
  EXPECT_EQ(button_group_create(2, unknown, 1, nullptr), -1);
  EXPECT_EQ(button_find(a, nullptr)->group, nullptr) << "members unchanged by a refused call";
  // BUTTON_GROUP_SIZE+1 entries, all a, are one too many and refused.
  std::vector<int> many(BUTTON_GROUP_SIZE + 1, a);
  EXPECT_EQ(button_group_create(static_cast<int>(many.size()), many.data(), 1, nullptr), -1);
  // Each of BUTTON_GROUP_COUNT calls grouping a on its own succeeds, even though a already belongs
  // to the group made before.
  for (int i = 0; i < BUTTON_GROUP_COUNT; ++i)
    ASSERT_EQ(button_group_create(1, &a, 1, nullptr), 0) << i;
}

TEST_F(Buttons, AModalWindowKeepsTheMouseFromTheWindowsBelow) {
  const int below = make(10, 10, 0);
  button_set_callbacks(below, record, record, record, record);
  // The modal window covers window x 60..159, y 0..59; the button below is at x 10..29, outside
  // it.
  const int modal = win_create(WX + 60, WY, 100, 60, 4, WIN_MODAL);
  win_redraw(modal);
  EXPECT_EQ(click(70, 20), (std::vector<int>{-1, -1, -1})) << "inside the modal window, no button";
  // Even outside the modal window the button below gets neither codes nor callbacks.
  EXPECT_EQ(click(10, 10), (std::vector<int>{-1, -1, -1})) << "outside it, over the button below";
  EXPECT_TRUE(calls.empty());
  win_hide(modal);
  EXPECT_EQ(click(10, 10), (std::vector<int>{-1, -1, -1})) << "a hidden modal window blocks nothing";
  // Once the modal window is hidden, the button's callbacks get enter, down and up, and the three
  // codes are still -1 because record swallows them.
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Buttons, DisablingTheButtonUnderTheMouseQueuesItsExitCodeOnce) {
  const int id = make(10, 10, 0);
  // Empties the queue so the dequeues below see only what the disable queued.
  input_flush();
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
  ASSERT_EQ(button_disable(id), 0);
  // Disabling the hovered button queues its exit code 2 exactly once.
  EXPECT_EQ(input_dequeue(), 2);
  EXPECT_EQ(input_dequeue(), -1);
  // sx(11) = 116 is still over the button, but a disabled button has no hover, so no code.
  EXPECT_EQ(mouse_cycle(sx(11), sy(10), 0), -1);
  EXPECT_EQ(click(10, 10), (std::vector<int>{-1, -1, -1})) << "a disabled button gives nothing";
  EXPECT_EQ(input_dequeue(), -1);
  ASSERT_EQ(button_enable(id), 0);
  // After enabling, leaving gives -1 because nothing was hovered; coming back gives enter 1.
  EXPECT_EQ(mouse_cycle(sx(100), sy(50), 0), -1);
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
}

TEST_F(Buttons, DisabledPicturesShowWhileDisabled) {
  const int id = make(10, 10, 0);
  std::vector<std::uint8_t> grey(BW * BH, 40);
  // grey is the first picture; the other two stay null.
  ASSERT_EQ(button_set_disabled_images(id, grey.data(), nullptr, nullptr), 0);
  button_disable(id);
  // Disabling draws the grey picture (40) to the screen with no redraw; enabling restores up (10).
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 40);
  button_enable(id);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 10);
}

TEST_F(Buttons, AMaskLimitsTheHotArea) {
  const int id = make(10, 10, 0);
  std::vector<std::uint8_t> mask(BW * BH, 0);
  // Mask pixel (5,5) of the 20 by 10 button, the one sx and sy aim at, is the only nonzero entry.
  mask[5 * BW + 5] = 1; // only the pixel the helpers aim at
  ASSERT_EQ(button_set_mask(id, mask.data()), 0);
  // Screen x 116 is mask column 6, which is 0, so the button is not hit.
  EXPECT_EQ(mouse_cycle(sx(10) + 1, sy(10), 0), -1);
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
}

TEST_F(Buttons, NewerButtonsCoverOlderOnesOnScreen) {
  make(10, 10, 0);
  std::vector<std::uint8_t> other(BW * BH, 50);
  // The second button spans window x 15..34, y 12..21 and overlaps the first at x 15..29, y
  // 12..19; codes of -1 make it give none.
  button_create_image(window, 15, 12, BW, BH, -1, -1, -1, -1, other.data(), nullptr, nullptr, 0);
  win_redraw(window);
  // Window (16,13) lies in both buttons and shows the newer picture (50); window (10,10) lies only
  // in the first.
  EXPECT_EQ(screen_at(WX + 16, WY + 13), 50);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 10);
}

TEST_F(Buttons, TransparentButtonsSkipIndexZero) {
  std::vector<std::uint8_t> holes(BW * BH, 10);
  holes[0] = 0;
  // BUTTON_TRANSPARENT skips pixels of index 0, so pixel (0,0) keeps the window colour 3 and pixel
  // (1,0) gets 10.
  button_create_image(window, 10, 10, BW, BH, -1, -1, -1, -1, holes.data(), nullptr, nullptr,
                      BUTTON_TRANSPARENT);
  EXPECT_EQ(win_get_buffer(window)[10 * WW + 10], WINDOW_COLOR);
  EXPECT_EQ(win_get_buffer(window)[10 * WW + 11], 10);
}

// One refused creation: position, size, and whether the up and down pictures are passed.
struct BadButton {
  int x, y, w, h;
  bool up, down;
};

// googletest prints the parameter with this PrintTo, so a failing case reads like
// at-1,0_size20x10_up.
void PrintTo(const BadButton& b, std::ostream* out) {
  *out << "at" << b.x << "," << b.y << "_size" << b.w << "x" << b.h << (b.up ? "_up" : "")
       << (b.down ? "_down" : "");
}

// Buttons' SetUp runs for each parameter, so every case starts with an empty window.
class BadButtons : public Buttons, public ::testing::WithParamInterface<BadButton> {};

TEST_P(BadButtons, AreRefused) {
  const BadButton b = GetParam();
  EXPECT_EQ(button_create_image(window, b.x, b.y, b.w, b.h, 1, 2, 3, 4, b.up ? images.up.data() : nullptr,
                                b.down ? images.down.data() : nullptr, nullptr, 0),
            -1);
  // A refused creation leaves the window's button list empty.
  EXPECT_EQ(win_find(window)->buttons, nullptr);
}

// Cases: x of -1; y of -1; x of 181, so the right edge is 200, one past the window; y of 91; a
// down picture without an up; width 0.
INSTANTIATE_TEST_SUITE_P(Table, BadButtons,
                         ::testing::Values(BadButton{-1, 0, BW, BH, true, false},
                                           BadButton{0, -1, BW, BH, true, false},
                                           BadButton{WW - BW + 1, 0, BW, BH, true, false},
                                           BadButton{0, WH - BH + 1, BW, BH, true, false},
                                           BadButton{0, 0, BW, BH, false, true},
                                           BadButton{0, 0, 0, BH, true, false}));

TEST_F(Buttons, UnknownIdsAndWindowsAreRefused) {
  // Window 99 was never made; window 0 is refused as well.
  EXPECT_EQ(button_create_image(99, 0, 0, BW, BH, 1, 2, 3, 4, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(button_create_image(0, 0, 0, BW, BH, 1, 2, 3, 4, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(button_delete(5), -1);
  EXPECT_EQ(button_enable(5), -1);
  EXPECT_EQ(button_set_state(5, 1, 0), -1);
  EXPECT_EQ(button_press(5), -1);
  // No button exists yet, so id 5 is unknown everywhere; button_is_on gives 0, not -1.
  EXPECT_EQ(button_window(5), -1);
  EXPECT_EQ(button_is_on(5), 0);
}

TEST_F(Buttons, IdsAreUniqueOverAllWindowsAndReused) {
  const int other = win_create(0, 300, 100, 50, 2, 0);
  const int a = make(10, 10, 0);
  const int b = make(10, 10, 0, 0, other);
  const int c = make(40, 10, 0);
  // Ids count up across windows, not per window.
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(button_delete(b), 0);
  // Deleting 2 frees it, and the next button takes it back.
  EXPECT_EQ(make(50, 10, 0), 2);
}

TEST_F(Buttons, DeleteFillsTheButtonsPlaceWithTheWindowColourAndLeavesItsGroup) {
  const int a = make(10, 10, BUTTON_TOGGLE);
  const int b = make(50, 10, BUTTON_TOGGLE);
  const int ids[] = {a, b};
  // A limit of 2 lets both be checked.
  button_group_create(2, ids, 2, nullptr);
  ButtonGroup* group = button_find(a, nullptr)->group;
  // a is hovered before the delete, so deleting it has to clear the window's hover_button too.
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1);
  ASSERT_EQ(button_delete(a), 0);
  EXPECT_EQ(win_find(window)->hover_button, nullptr);
  // The group keeps only b, moved to slot 0.
  EXPECT_EQ(group->member_count, 1);
  EXPECT_EQ(group->members[0], button_find(b, nullptr));
  // All 200 pixels of a's place in the buffer take the window colour.
  for (int y = 10; y < 10 + BH; ++y)
    for (int x = 10; x < 10 + BW; ++x)
      ASSERT_EQ(win_get_buffer(window)[y * WW + x], WINDOW_COLOR);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 30) << "nothing drawn on the screen: the hover picture stays";
}

TEST_F(Buttons, SetStateAndPressQueueTheirCodes) {
  // A toggle with codes 1..4; input_flush below empties the queue.
  const int t = make(10, 10, BUTTON_TOGGLE);
  input_flush();
  // Each change of state queues its code: 3 on checking, 4 on unchecking. The picture goes to the
  // screen at once (20).
  ASSERT_EQ(button_set_state(t, 1, 1), 0);
  EXPECT_EQ(button_is_on(t), 1);
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 20);
  ASSERT_EQ(button_set_state(t, 1, 1), 0); // no change, no code
  ASSERT_EQ(button_set_state(t, 0, 1), 0);
  EXPECT_EQ(input_dequeue(), 3);
  EXPECT_EQ(input_dequeue(), 4);
  EXPECT_EQ(input_dequeue(), -1);
  // A button made without BUTTON_TOGGLE has no state to set.
  EXPECT_EQ(button_set_state(make(50, 10, 0), 1, 1), -1) << "only toggles";

  const int p = make(90, 10, 0, 10);
  input_flush();
  // press queues the down then the up code, 13 and 14.
  ASSERT_EQ(button_press(p), 0);
  EXPECT_EQ(input_dequeue(), 13);
  EXPECT_EQ(input_dequeue(), 14);
  // Only a down callback: 13 goes to record and only 14 is queued.
  button_set_callbacks(p, nullptr, nullptr, record, nullptr);
  ASSERT_EQ(button_press(p), 0);
  EXPECT_EQ(input_dequeue(), 14) << "the down code went to the callback";
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{p, 13}}));
}

// press_sound records the id, release_sound its negative, so one vector keeps both the order and
// the kind.
std::vector<std::pair<int, int>> sounds;
void press_sound(int id, int code) {
  sounds.emplace_back(id, code);
}
void release_sound(int id, int code) {
  sounds.emplace_back(-id, code);
}

TEST_F(Buttons, SoundHooksFollowThePictureGoingDownAndUp) {
  sounds.clear();
  const int id = make(10, 10, 0);
  button_set_sound_hooks(id, press_sound, release_sound);
  std::vector<std::uint8_t> none;
  // Pictures reset with a null hover; no sound is expected for the hover cycle.
  button_set_images(id, images.up.data(), images.down.data(), nullptr, 0);
  click(10, 10);
  // A sound pairs with the down code 3 on press and the up code 4 on release.
  EXPECT_EQ(sounds, (std::vector<std::pair<int, int>>{{id, 3}, {-id, 4}}));
}

TEST_F(Buttons, SetImagesKeepsTheKindOfTheCurrentPicture) {
  const int id = make(10, 10, 0);
  // After the enter cycle the hover picture is current.
  EXPECT_EQ(mouse_cycle(sx(10), sy(10), 0), 1); // hover picture current
  Images other;
  std::fill(other.hover.begin(), other.hover.end(), 33);
  // current_image moves to the new hover array, so the kind of picture stays hover, and the screen
  // shows 33 after the call.
  ASSERT_EQ(button_set_images(id, other.up.data(), other.down.data(), other.hover.data(), 1), 0);
  EXPECT_EQ(button_find(id, nullptr)->current_image, other.hover.data());
  EXPECT_EQ(screen_at(WX + 10, WY + 10), 33);
  // A null up picture makes the call fail.
  EXPECT_EQ(button_set_images(id, nullptr, other.down.data(), nullptr, 0), -1);
}

TEST_F(Buttons, DraggableWindowsFollowTheMouseUntilRelease) {
  // x0 is read back after creation, since WIN_ALIGN_X4 may move the left edge off 300.
  const int id = win_create(300, 200, 100, 60, 6, WIN_DRAGGABLE | WIN_ALIGN_X4);
  win_redraw(id);
  Rect r{};
  win_get_rect(id, &r);
  const int x0 = r.left;
  // Presses at window point (10,10); the three queued states move the mouse by 45 and 40, then
  // release.
  mouse(310, 210, LEFT);
  fake.mouse_states.push_back(DeviceMouseState{0, 0, LEFT, true, 330, 230});
  fake.mouse_states.push_back(DeviceMouseState{0, 0, LEFT, true, 355, 250});
  fake.mouse_states.push_back(DeviceMouseState{0, 0, 0, true, 355, 250});
  EXPECT_EQ(win_process_input(), -1);
  // The drag loop read all three states before win_process_input returned.
  EXPECT_TRUE(fake.mouse_states.empty());
  win_get_rect(id, &r);
  // Top moves by the full 40 from 200 to 240.
  EXPECT_EQ(r.top, 240);
  // Left is rounded to a multiple of 4: with x0 = 300, 345+2 = 347, and 347 & ~3 = 344.
  EXPECT_EQ(r.left, ((x0 + 45) + 2) & ~3) << "aligned to 4 after the release";
  EXPECT_EQ(screen_at(r.left, r.top), 6);
  // The new rect starts at y 240, so (x0,200) is uncovered and shows background index 0.
  EXPECT_EQ(screen_at(x0, 200), 0) << "the old place shows the background";
  // right and bottom are inclusive: that pixel is the window's own colour.
  EXPECT_EQ(screen_at(r.right, r.bottom), 6);
}

TEST_F(Buttons, AClickRaisesTheWindowUnlessItAsksNotTo) {
  // over covers screen 150..249 on both axes and lies above the fixture window, overlapping its
  // lower-right part.
  const int over = win_create(WX + 50, WY + 50, 100, 100, 8, 0);
  win_redraw(over);
  mouse_cycle(WX + 10, WY + 10, 0);
  mouse_cycle(WX + 10, WY + 10, LEFT);
  mouse_cycle(WX + 10, WY + 10, 0);
  // A click at (110,110) on the fixture window raises it, so screen (160,160) is the fixture
  // window again, with its colour.
  EXPECT_EQ(win_at_point(WX + 60, WY + 60), window);
  EXPECT_EQ(screen_at(WX + 60, WY + 60), WINDOW_COLOR);
  // WIN_NO_CLICK_RAISE keeps over below even when clicked at (220,220), which only over covers.
  win_find(over)->flags |= WIN_NO_CLICK_RAISE;
  mouse_cycle(WX + 120, WY + 120, 0);
  mouse_cycle(WX + 120, WY + 120, LEFT);
  mouse_cycle(WX + 120, WY + 120, 0);
  EXPECT_EQ(win_at_point(WX + 60, WY + 60), window);
}

TEST_F(Buttons, TextButtonsBuildTheirPictures) {
  // Codes 1, 2, 3 and 27 with label "#"; the size comes from the text.
  const int id = button_create_text(window, 20, 30, 1, 2, 3, 27, "#", 0);
  ASSERT_GT(id, 0);
  const Button* b = button_find(id, nullptr);
  // 8 pixels each side of the label and 3 above and below, as the label positions 8 and 3 show.
  const int w = font_text_width("#") + 16;
  const int h = font_line_height() + 6;
  // rect edges are inclusive, hence the +1.
  EXPECT_EQ(b->rect.right - b->rect.left + 1, w);
  EXPECT_EQ(b->rect.bottom - b->rect.top + 1, h);
  // BUTTON_CALLER_IMAGES is clear: the button made these pictures itself.
  EXPECT_EQ(b->flags & BUTTON_CALLER_IMAGES, 0u);
  const int black = color_table[0];
  // color_table is indexed by three 5-bit fields packed with shifts of 10 and 5; each colour here
  // has three equal fields.
  const int light = color_table[(15 << 10) | (15 << 5) | 15];
  const int dark = color_table[(8 << 10) | (8 << 5) | 8];
  const int ink = color_table[(20 << 10) | (20 << 5) | 20];
  // The up picture has light top-left and dark bottom-right bevels with the label at (8,3); the
  // down picture swaps the bevels and moves the label to (9,4).
  for (const auto& [picture, top_left, bottom_right, label_x, label_y, background] :
       {std::tuple{b->up_image, light, dark, 8, 3, static_cast<int>(intensity_table[WINDOW_COLOR][147])},
        std::tuple{b->down_image, dark, light, 9, 4, static_cast<int>(WINDOW_COLOR)}}) {
    // A one-pixel black frame runs round the whole picture.
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(picture[x], black);
      EXPECT_EQ(picture[(h - 1) * w + x], black);
    }
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(picture[y * w], black);
      EXPECT_EQ(picture[y * w + w - 1], black);
    }
    // The bevels are two pixels thick, at (1,1) and (2,2) and along the bottom and right inside
    // the frame.
    EXPECT_EQ(picture[1 * w + 1], top_left);
    EXPECT_EQ(picture[2 * w + 2], top_left);
    EXPECT_EQ(picture[(h - 2) * w + 3], bottom_right);
    EXPECT_EQ(picture[(h - 3) * w + 3], bottom_right);
    EXPECT_EQ(picture[5 * w + (w - 2)], bottom_right);
    EXPECT_EQ(picture[5 * w + (w - 3)], bottom_right);
    EXPECT_EQ(picture[label_y * w + label_x], ink);
    // Pixel (3,3) in the up picture and (4,3) in the down one: inside the bevels, left of the
    // label.
    EXPECT_EQ(picture[3 * w + 3 + (label_x - 8)], background) << "inside the boxes, left of the label";
  }
  // Its up code from a click; the pictures are its own.
  EXPECT_EQ(click(20, 30)[2], 27);
  // Its code 27 comes from the release.
  EXPECT_EQ(button_delete(id), 0);
}

TEST_F(Buttons, ThePauseWindowEndsWithItsDoneButton) {
  const int below = make(10, 10, 0);
  button_set_callbacks(below, record, record, record, record);
  // Where the "Paused" window and its "Done" button will be.
  const int w = font_text_width("Paused") + 32;
  const int h = 3 * font_line_height() + 16;
  const int x = (test_support::SCREEN_W - w) / 2;
  const int y = (test_support::SCREEN_H - h) / 2;
  const int done_w = font_text_width("Done") + 16;
  // Done is centred in the window; adding done_w/2 puts the point at the middle of the button.
  const int done_x = x + (w - font_text_width("Done") - 16) / 2 + done_w / 2;
  // Button top is the window bottom less an 8-pixel margin and the button's line height plus 6; +2
  // aims just inside it.
  const int done_y = y + h - 8 - font_line_height() - 6 + 2;
  // A click on the button below first: the modal window keeps it away.
  for (const auto& [px, py] : {std::pair{sx(10), sy(10)}, std::pair{done_x, done_y}}) {
    fake.mouse_states.push_back(DeviceMouseState{0, 0, 0, true, px, py});
    fake.mouse_states.push_back(DeviceMouseState{0, 0, LEFT, true, px, py});
    fake.mouse_states.push_back(DeviceMouseState{0, 0, 0, true, px, py});
  }
  pause_handler();
  EXPECT_TRUE(fake.mouse_states.empty());
  // The first click, over the button below, reaches none of its callbacks while the pause window
  // is open.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(background_paused(), 0);
  // The Done click ends the pause: no window at that point and the corner shows background 0.
  EXPECT_EQ(win_at_point(done_x, done_y), 0) << "the window is gone";
  EXPECT_EQ(screen_at(x, y), 0);
}

} // namespace
