// Named windows: the table of 16, the current window and its save stack,
// names, text attributes and the start-up failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/archive.h"
#include "graphics/color.h"
#include "graphics/text.h"
#include "os/message_box_presenter.h"
#include "platform/headless/headless.h"
#include "platform/script.h"
#include "winsys/named_window.h"
#include "winsys/support_named.h"
#include "winsys/window_manager.h"

using named_test::NamedSession;

namespace {

// Lower-case names, so that "W5" later checks case-insensitive replacement.
std::string name_of(int i) {
  return "w" + std::to_string(i);
}

// A session leaves the screen at 640 by 480 with no window current.
TEST(NamedWindow, StartSetsDefaultsAndTheModeSize) {
  NamedSession session;
  EXPECT_EQ(named_win_screen_width(), 640);
  EXPECT_EQ(named_win_screen_height(), 480);
  EXPECT_EQ(named_win_get_text_flags(), 0x2010000);
  EXPECT_EQ(named_win_get_font(), 0);
  EXPECT_EQ(named_win_current_index(), -1);
  // color_table is indexed by 15-bit colour, with red in bits 10..14, green in bits 5..9 and blue
  // in bits 0..4; the text colour is white, and the highlight is full red plus full green.
  EXPECT_EQ(named_win_text_color(), color_table[(31 << 10) | (31 << 5) | 31]);
  EXPECT_EQ(named_win_highlight_color(), color_table[(31 << 10) | (31 << 5)]);
}

// Creating a window leaves the current window unset, so current-window calls such as
// named_win_show fail until a select.
TEST(NamedWindow, CreateDoesNotSelectAndAddsTheDefaultFlags) {
  NamedSession session;
  const int index = named_win_create("Main", 12, 20, 100, 50, 7, WIN_DRAGGABLE);
  ASSERT_GE(index, 0);
  EXPECT_EQ(named_win_current_index(), -1);
  EXPECT_EQ(named_win_current_id(), -1);
  EXPECT_EQ(named_win_show(), 0) << "no current window";
  const NamedWindow& entry = *named_win_entry(index);
  // The creation flags are kept and 0x101 is ORed onto them.
  EXPECT_EQ(entry.flags, WIN_DRAGGABLE | 0x101u);
  EXPECT_EQ(entry.color, 7);
  EXPECT_EQ(named_win_select("MAIN"), index) << "names ignore ASCII case";
  EXPECT_EQ(named_win_current_id(), entry.window);
  // win_get_rect reports an inclusive right edge: left 8 with width 20 gives 27.
  Rect rect{};
  ASSERT_EQ(named_win_get_rect(rect), 1);
  EXPECT_EQ(rect.left, 12);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(named_win_width(), 100);
  EXPECT_EQ(named_win_height(), 50);
  ASSERT_NE(named_win_get_buffer(), nullptr);
  EXPECT_EQ(named_win_get_buffer()[0], 7) << "filled with its colour";
}

// "B" matches entry 1 regardless of case, so the old window there is replaced by a new one with
// the new geometry, colour and name spelling, and only two entries stay in use.
TEST(NamedWindow, ASameNameReplacesTheOldWindowInItsEntry) {
  NamedSession session;
  ASSERT_EQ(named_win_create("a", 0, 0, 10, 10, 1, 0), 0);
  ASSERT_EQ(named_win_create("b", 0, 0, 10, 10, 1, 0), 1);
  EXPECT_EQ(named_win_create("B", 8, 5, 20, 20, 2, 0), 1);
  EXPECT_EQ(named_win_entry(1)->width, 20);
  EXPECT_EQ(std::string(named_win_entry(1)->name), "B");
  Rect rect{};
  ASSERT_EQ(win_get_rect(named_win_id_of(1), &rect), 0);
  EXPECT_EQ(rect.left, 8);
  EXPECT_EQ(rect.right, 27);
  EXPECT_EQ(win_get_buffer(named_win_id_of(1))[0], 2);
  int used = 0;
  for (int i = 0; i < NAMED_WIN_COUNT; ++i)
    used += named_win_id_of(i) >= 0 ? 1 : 0;
  EXPECT_EQ(used, 2);
}

// The table holds NAMED_WIN_COUNT entries; once it is full a new name gets -1 and is not stored.
TEST(NamedWindow, SeventeenthWindowIsRefused) {
  NamedSession session;
  for (int i = 0; i < NAMED_WIN_COUNT; ++i)
    ASSERT_EQ(named_win_create(name_of(i).c_str(), i, i, 8, 8, 1, 0), i);
  EXPECT_EQ(named_win_create("one too many", 0, 0, 8, 8, 1, 0), -1);
  EXPECT_EQ(named_win_exists("one too many"), 0);
  // Replacing one by name still works when the table is full.
  EXPECT_EQ(named_win_create("W5", 0, 0, 8, 8, 1, 0), 5);
  EXPECT_EQ(named_win_delete("w3"), 1);
  // Deleting "w3" frees index 3, and the next new name takes it.
  EXPECT_EQ(named_win_create("one too many", 0, 0, 8, 8, 1, 0), 3);
}

// Names are stored and compared on their first 31 characters only, with case ignored.
TEST(NamedWindow, NamesAreCutAt31Characters) {
  NamedSession session;
  const std::string long_name(40, 'x');
  const std::string cut = long_name.substr(0, 31);
  const int index = named_win_create(long_name.c_str(), 0, 0, 8, 8, 1, 0);
  ASSERT_GE(index, 0);
  EXPECT_EQ(std::string(named_win_entry(index)->name), cut);
  EXPECT_EQ(named_win_exists(cut.c_str()), 1);
  // A longer query still matches, because the characters past the 31st are never compared.
  EXPECT_EQ(named_win_exists((cut + "yyyy").c_str()), 1) << "only the first 31 characters count";
  EXPECT_EQ(named_win_exists(cut.substr(0, 30).c_str()), 0);
  EXPECT_EQ(named_win_select(std::string(31, 'X').c_str()), index);
}

// Deletion empties the entry but leaves the current index on it; each current-window call then
// fails with 0, nullptr or -1.
TEST(NamedWindow, DeleteKeepsTheCurrentIndexButCurrentOperationsStop) {
  NamedSession session;
  const int index = named_win_create("x", 0, 0, 8, 8, 1, 0);
  ASSERT_EQ(named_win_select("x"), index);
  EXPECT_EQ(named_win_delete("x"), 1);
  EXPECT_EQ(named_win_delete("x"), 0);
  EXPECT_EQ(named_win_current_index(), index);
  EXPECT_EQ(named_win_current_id(), -1);
  EXPECT_EQ(named_win_redraw(), 0);
  EXPECT_EQ(named_win_get_buffer(), nullptr);
  EXPECT_EQ(named_win_fill_rgb(1, 1, 1), 0);
  // Selecting by index refuses an empty entry as well as any index outside 0..NAMED_WIN_COUNT-1.
  EXPECT_EQ(named_win_select_index(index), 0);
  EXPECT_EQ(named_win_select_index(-1), 0);
  EXPECT_EQ(named_win_select_index(NAMED_WIN_COUNT), 0);
  EXPECT_EQ(named_win_id_of(NAMED_WIN_COUNT), -1);
}

// A push saves the current window, selects the named one and returns its index; a pop reselects
// the last one saved.
TEST(NamedWindow, PushAndPopRestoreTheCurrentWindow) {
  NamedSession session;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(named_win_create(name_of(i).c_str(), 0, 0, 8, 8, 1, 0), i);
  ASSERT_EQ(named_win_select("w0"), 0);
  // The push of "nothing" returns -1 and leaves both the stack and the current window as they
  // were.
  EXPECT_EQ(named_win_push("w1"), 1);
  EXPECT_EQ(named_win_push("w2"), 2);
  EXPECT_EQ(named_win_push("nothing"), -1);
  EXPECT_EQ(named_win_current_index(), 2) << "a failed push changes nothing";
  // After the last saved window is restored, the stack is empty and a pop returns -1.
  EXPECT_EQ(named_win_pop(), 1);
  EXPECT_EQ(named_win_pop(), 0);
  EXPECT_EQ(named_win_current_index(), 0);
  EXPECT_EQ(named_win_pop(), -1);
}

// The stack holds each window at most once: saving one that is already held moves it to the top.
TEST(NamedWindow, PushingASavedWindowMovesItToTheTop) {
  NamedSession session;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(named_win_create(name_of(i).c_str(), 0, 0, 8, 8, 1, 0), i);
  ASSERT_EQ(named_win_select("w0"), 0);
  ASSERT_EQ(named_win_push("w1"), 1); // saves w0
  ASSERT_EQ(named_win_push("w0"), 0); // saves w1
  ASSERT_EQ(named_win_push("w2"), 2); // saves w0 again: moved, not doubled
  EXPECT_EQ(named_win_pop(), 0);
  EXPECT_EQ(named_win_pop(), 1);
  EXPECT_EQ(named_win_pop(), -1) << "w0 was held once";
}

// The stack holds at most NAMED_WIN_COUNT saved windows, and the push past that limit is refused
// with the current window unchanged.
TEST(NamedWindow, TheSeventeenthPushIsRefused) {
  NamedSession session;
  for (int i = 0; i < NAMED_WIN_COUNT; ++i)
    ASSERT_EQ(named_win_create(name_of(i).c_str(), 0, 0, 8, 8, 1, 0), i);
  ASSERT_EQ(named_win_select("w0"), 0);
  for (int i = 1; i < NAMED_WIN_COUNT; ++i)
    ASSERT_EQ(named_win_push(name_of(i).c_str()), i); // saves w0 .. w14
  ASSERT_EQ(named_win_push("w0"), 0);                 // saves w15: 16 held
  EXPECT_EQ(named_win_push("w1"), -1);
  EXPECT_EQ(named_win_current_index(), 0);
  for (int i = NAMED_WIN_COUNT - 1; i >= 0; --i)
    EXPECT_EQ(named_win_pop(), i);
  EXPECT_EQ(named_win_pop(), -1);
}

// The saved window "a" no longer exists, so the pop returns -1 and "b" stays current.
TEST(NamedWindow, PopOfADeletedWindowFails) {
  NamedSession session;
  ASSERT_EQ(named_win_create("a", 0, 0, 8, 8, 1, 0), 0);
  ASSERT_EQ(named_win_create("b", 0, 0, 8, 8, 1, 0), 1);
  ASSERT_EQ(named_win_select("a"), 0);
  ASSERT_EQ(named_win_push("b"), 1);
  ASSERT_EQ(named_win_delete("a"), 1);
  EXPECT_EQ(named_win_pop(), -1);
  EXPECT_EQ(named_win_current_index(), 1);
}

// Each float is multiplied by 31 and truncated, after being held to 0..1: 0.5 gives 15.5, then 15,
// and 0.99 gives 30.69, then 30.
TEST(NamedWindow, ColoursFromFloats) {
  NamedSession session;
  struct Case {
    float r, g, b;
    int red, green, blue;
  };
  // value x 31.0 truncated; values outside 0..1 held to the range.
  const Case cases[] = {
      {1.0f, 0.5f, 0.0f, 31, 15, 0}, {0.1f, 0.99f, 0.51f, 3, 30, 15}, {2.0f, -1.0f, 1.0f, 31, 0, 31}};
  // The highlight gets the same values with red and blue swapped, so each case checks both orders.
  for (const Case& c : cases) {
    named_win_set_text_rgb(c.r, c.g, c.b);
    named_win_set_highlight_rgb(c.b, c.g, c.r);
    EXPECT_EQ(named_win_text_color(), color_table[(c.red << 10) | (c.green << 5) | c.blue]);
    EXPECT_EQ(named_win_highlight_color(), color_table[(c.blue << 10) | (c.green << 5) | c.red]);
  }
  // The reset brings the flags back to their start value and the text colour back to white
  // (0x7FFF).
  named_win_set_text_flags(0x123);
  named_win_reset_text();
  EXPECT_EQ(named_win_get_text_flags(), 0x2010000);
  EXPECT_EQ(named_win_text_color(), color_table[0x7FFF]);
}

// The window is 20 by 10 and filled red, then a 10 by 10 blue rectangle is placed at (15, 5); it
// is cut to x 15..19 and y 5..9.
TEST(NamedWindow, FillsUseTheNearestColour) {
  NamedSession session;
  ASSERT_GE(named_win_create("f", 0, 0, 20, 10, 0, 0), 0);
  ASSERT_GE(named_win_select("f"), 0);
  ASSERT_EQ(named_win_fill_rgb(1.0f, 0.0f, 0.0f), 1);
  const std::uint8_t red = color_table[31 << 10];
  ASSERT_EQ(named_win_fill_rect_rgb(15, 5, 10, 10, 0.0f, 0.0f, 1.0f), 1);
  const std::uint8_t blue = color_table[31];
  ASSERT_NE(red, blue);
  const std::uint8_t* buffer = named_win_get_buffer();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(buffer[y * 20 + x], x >= 15 && y >= 5 ? blue : red) << x << "," << y;
}

TEST(NamedWindow, ShowImageCopiesOrScalesToTheWindow) {
  NamedSession session;
  ASSERT_GE(named_win_create("img", 0, 0, 8, 6, 0, 0), 0);
  ASSERT_GE(named_win_select("img"), 0);
  std::vector<std::uint8_t> image(4 * 3);
  for (int i = 0; i < 12; ++i)
    image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
  // A 4 by 3 image on an 8 by 6 window doubles every pixel in both directions: window pixel (5, 3)
  // reads source index 3/2*4 + 5/2 = 6, which holds the value 7.
  ASSERT_EQ(named_win_show_image(image.data(), 4, 3), 1);
  const std::uint8_t* buffer = named_win_get_buffer();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(buffer[y * 8 + x], image[static_cast<std::size_t>(y / 2 * 4 + x / 2)]) << x << "," << y;
  std::vector<std::uint8_t> same(48);
  for (int i = 0; i < 48; ++i)
    same[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(100 + i);
  // An image that already has the window's size is copied pixel for pixel.
  ASSERT_EQ(named_win_show_image(same.data(), 8, 6), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 48), same);
}

TEST(NamedWindow, BlitsStayInsideTheWindow) {
  NamedSession session;
  ASSERT_GE(named_win_create("b", 0, 0, 10, 10, 0, 0), 0);
  ASSERT_GE(named_win_select("b"), 0);
  const std::vector<std::uint8_t> image = {5, 0, 6, 7};
  // Placed at (9, 9), only the top-left pixel of the 2 by 2 image falls inside the 10 by 10
  // window.
  ASSERT_EQ(named_win_blit_trans(image.data(), 2, 2, 9, 9, 10), 1);
  ASSERT_EQ(named_win_blit(image.data(), 2, 2, -1, -1, 10), 1);
  // A pitch of 999 is taken as the window's own pitch of 10, so the image rows land at offsets
  // 44..45 and 54..55; the blit writes its 0 pixel too.
  ASSERT_EQ(named_win_blit(image.data(), 2, 2, 4, 4, 999), 1)
      << "a pitch past the buffer is the buffer's own";
  const std::uint8_t* buffer = named_win_get_buffer();
  std::vector<std::uint8_t> expected(100, 0);
  expected[99] = 5; // only the top-left pixel of the keyed blit lands
  expected[0] = 7;  // only the bottom-right pixel of the one at (-1, -1)
  expected[44] = 5;
  expected[45] = 0;
  expected[54] = 6;
  expected[55] = 7;
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 100), expected);
}

// A message box shown on standard error, so a death test can see it.
int print_box(std::string_view text, std::string_view, std::uint32_t) {
  // Brackets around the text let the death tests match the whole message with a regex; returning 1
  // stands for the box being shown.
  std::fprintf(stderr, "BOX[%.*s]\n", static_cast<int>(text.size()), text.data());
  return 1;
}

// Maps message keys to formats; an unknown key gets nullptr.
const char* test_strings(const char* key) {
  const std::string k = key;
  if (k == "ErrInitVideo")
    return "Cannot show %dx%d";
  if (k == "ErrInitTwice")
    return "Started twice";
  if (k == "ErrInitUnknown")
    return "Code %d %s"; // a format that does not fit its argument
  return nullptr;
}

// Runs in a death-test child: it prepares a font file, an archive, an empty headless script, the
// presenter and the strings, then starts in `mode`. STARTED and exit status 0 are reached only if
// the start returns.
void start_in_mode(int mode) {
  const test_support::TempPrefix prefix;
  prefix.write("font0.fon", named_test::font_file());
  arc_open(nullptr, nullptr, "C:\\");
  headless_start(Script{});
  os::message_box_set_presenter(print_box);
  named_win_set_strings(test_strings);
  win_set_title("named start test");
  // Mode 2 cannot be shown, so the video message is formatted with 640x480 and the process ends
  // with status 1.
  named_win_start(mode, 0);
  std::fprintf(stderr, "STARTED\n");
  std::exit(0);
}

TEST(NamedWindowDeathTest, AnUnusableModeShowsTheVideoMessageAndEndsWithStatusOne) {
  // The threadsafe style re-runs the test binary for each death test, so each child starts with
  // fresh global state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_in_mode(2), testing::ExitedWithCode(1), "BOX\\[Cannot show 640x480\\]");
  EXPECT_EXIT(start_in_mode(1), testing::ExitedWithCode(0), "STARTED");
}

TEST(NamedWindowDeathTest, ASecondStartShowsItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The session has already started the system, so this start fails with the "twice" message and
  // exit status 1.
  EXPECT_EXIT(
      {
        NamedSession session;
        os::message_box_set_presenter(print_box);
        named_win_set_strings(test_strings);
        named_win_start(1, 0);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "BOX\\[Started twice\\]");
}

TEST(NamedWindow, StartUpMessagesAreCheckedFormats) {
  // The exit is replaced, so the start returns and the message can be
  // looked at; a format that does not fit its arguments is shown as text.
  static std::string shown;
  static int status = -1;
  // Keeps the last message text so the test can check it after the start returns.
  const os::MessageBoxPresenter keep = [](std::string_view text, std::string_view, std::uint32_t) {
    shown = std::string(text);
    return 1;
  };
  // With the exit replaced, the status is recorded and named_win_start returns 0 instead of ending
  // the process.
  named_win_set_exit([](int s) { status = s; });
  named_win_set_strings(test_strings);
  {
    NamedSession session;
    os::message_box_set_presenter(keep);
    EXPECT_EQ(named_win_start(1, 0), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(shown, "Started twice");
  }
  // With no strings installed, the message shown is the key itself.
  named_win_set_strings(nullptr);
  {
    NamedSession session;
    os::message_box_set_presenter(keep);
    status = -1;
    named_win_start(1, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(shown, "ErrInitTwice") << "without strings the key is shown";
  }
  // Puts back the real exit and presenter so later tests are not affected.
  named_win_set_exit(nullptr);
  os::message_box_set_presenter(nullptr);
}

} // namespace
