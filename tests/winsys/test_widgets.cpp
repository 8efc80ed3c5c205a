// Text fields, the status bar and value displays: handles, sizes, and the
// pixels they leave in their window against plain-loop references.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "winsys/controls_support.h"
#include "winsys/support_winsys.h"
#include "winsys/widgets.h"

namespace {

using namespace controls_test;
using winsys_test::Session;

// Every reference frame below starts from this colour, so any pixel a widget did not draw must
// still hold it.
constexpr std::uint8_t WIN_COLOR = 20;
// WW is also the row stride of the reference frames, since pixels_of(window) is indexed as y * WW
// + x.
constexpr int WX = 100, WY = 60, WW = 300, WH = 200;

// Each test gets a fresh session, one open window and started widgets, and TearDown stops the
// widgets before the session goes away.
class Widgets : public ::testing::Test {
protected:
  void SetUp() override {
    window = open_window("widgets", WX, WY, WW, WH, WIN_COLOR);
    widget_init();
  }
  void TearDown() override { widget_exit(); }
  Session session{0, "", true};
  int window = -1;
};

// Handles count from 1 and a freed one is handed out again first: after removing 2 the next field
// gets 2 and the one after gets 4, and removing 4 leaves 0, -1, 4, 5 and 1000 all unused, so each
// call on them returns 0 and no pixel changes.
TEST_F(Widgets, FreedHandleGoesToTheNextFieldAndBadHandlesDoNothing) {
  const int a = text_field_create(window, 0, 0, 50, 0, 0, 200, 7);
  const int b = text_field_create(window, 0, 20, 50, 0, 0, 200, 7);
  const int c = text_field_create(window, 0, 40, 50, 0, 0, 200, 7);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(text_field_remove(b), 1);
  EXPECT_EQ(text_field_create(window, 5, 5, 60, 0, 0, 200, 7), b);
  EXPECT_EQ(text_field_create(window, 5, 5, 60, 0, 0, 200, 7), 4);
  EXPECT_EQ(text_field_remove(4), 1);
  const auto before = pixels_of(window);
  for (int bad : {0, -1, 4, 5, 1000}) {
    EXPECT_EQ(text_field_set(bad, "abc"), 0) << bad;
    EXPECT_EQ(text_field_set_len(bad, "abc", 2), 0) << bad;
    EXPECT_EQ(text_field_refresh(bad), 0) << bad;
    EXPECT_EQ(text_field_remove(bad), 0) << bad;
  }
  EXPECT_EQ(pixels_of(window), before);
}

// The shadow flag rides in the colour argument; it adds one column and one row, so 50 x GLYPH_H
// becomes 51 x (GLYPH_H + 1). The named field gets handle 3 because handles 1 and 2 are still
// held.
TEST_F(Widgets, ShadowMakesTheFieldOnePixelWiderAndTaller) {
  const int plain = text_field_create(window, 0, 0, 50, 0, 0, 200, 7);
  const int shadow = text_field_create(window, 0, 0, 50, 0, 0, 200 | static_cast<int>(TEXT_SHADOW), 7);
  ASSERT_NE(text_field_get(plain), nullptr);
  ASSERT_NE(text_field_get(shadow), nullptr);
  EXPECT_EQ(text_field_get(plain)->width, 50);
  EXPECT_EQ(text_field_get(plain)->height, GLYPH_H);
  EXPECT_EQ(text_field_get(shadow)->width, 51);
  EXPECT_EQ(text_field_get(shadow)->height, GLYPH_H + 1);
  EXPECT_EQ(named_text_field_create(0, 0, 10, 0, 0, 200, 7), 3);
}

// A field of width 40 at (10, 12): the window stays as it was outside
// the field, the field is its background with the visible part of the
// text, aligned, on it.
TEST_F(Widgets, FieldShowsItsPartOfTheTextAligned) {
  constexpr int FX = 10, FY = 12, FW = 40;
  constexpr std::uint8_t BG = 7, INK = 200;
  struct Case {
    const char* text;
    int align;
  } cases[] = {{"abc", 0}, {"abc", 1}, {"abc", 2}, {"abcdefghij", 0}, {"abcdefghij", 1}, {"abcdefghij", 2}};
  // The window is refilled for each case so that pixels from the previous case's field cannot make
  // a wrong result pass.
  for (const Case& c : cases) {
    win_fill_rect(window, 0, 0, WW, WH, WIN_COLOR);
    const int field = text_field_create(window, FX, FY, FW, 0, c.align, INK, BG);
    ASSERT_EQ(text_field_set(field, c.text), 1);
    const int n = static_cast<int>(std::strlen(c.text));
    const int text_w = n * ADVANCE; // each glyph with its gap
    // With ADVANCE 7 as the edit tests count it: "abc" is 21 wide, so right alignment starts at 10
    // + 40 - 21 = 29 and centring at 10 + 9 = 19; "abcdefghij" is 70 wide, so right alignment
    // starts at -20 and centring at 10 - 15 = -5, left of the field.
    int left = FX;
    if (c.align == 1)
      left = FX + FW - text_w; // the end shows when it is too wide
    else if (c.align == 2)
      left = text_w > FW ? FX - (text_w - FW) / 2 : FX + (FW - text_w) / 2;
    // The reference is the window colour everywhere, the field's GLYPH_H rows in the background
    // colour, and then the glyph boxes.
    std::vector<std::uint8_t> expected(WW * WH, WIN_COLOR);
    for (int y = FY; y < FY + GLYPH_H; ++y)
      for (int x = FX; x < FX + FW; ++x)
        expected[static_cast<std::size_t>(y * WW + x)] = BG;
    // The boxes are given the field's left edge and width, so glyphs starting left of FX, as with
    // a negative left above, are expected to be cut at the field.
    draw_boxes(expected, WW, FX, FW, left, FY, n, INK);
    EXPECT_EQ(first_difference(expected, pixels_of(window), WW), "") << c.text << " align " << c.align;
    text_field_remove(field);
  }
}

// The buffer holds only three bytes, so a length of 1000 has to stop at the terminator; a negative
// length and a null text are still accepted and return 1.
TEST_F(Widgets, SetLenNeverReadsPastTheText) {
  const int field = text_field_create(window, 0, 0, 100, 0, 0, 200, 7);
  char text[3] = {'a', 'b', '\0'};
  EXPECT_EQ(text_field_set_len(field, text, 1000), 1);
  EXPECT_EQ(text_field_set_len(field, text, -5), 1);
  EXPECT_EQ(text_field_set_len(field, nullptr, 3), 1);
}

// Writes an 8-bit PCX file of the pixels into C:\ of the session's prefix.
void put_pcx(const Session& s, const char* name, int w, int h, const std::vector<std::uint8_t>& pixels) {
  // A 128-byte PCX header: manufacturer 10, version 5, RLE encoding, 8 bits per pixel, xmax and
  // ymax as w - 1 and h - 1, one plane, and w bytes per line.
  std::string bytes(128, '\0');
  // Writes a 16-bit value low byte first, as PCX headers store them.
  auto put16 = [&](int at, int v) {
    bytes[static_cast<std::size_t>(at)] = static_cast<char>(v & 0xFF);
    bytes[static_cast<std::size_t>(at) + 1] = static_cast<char>(v >> 8);
  };
  bytes[0] = 10;
  bytes[1] = 5;
  bytes[2] = 1;
  bytes[3] = 8;
  put16(8, w - 1);
  put16(10, h - 1);
  bytes[65] = 1;
  put16(66, w);
  for (std::uint8_t p : pixels) {
    // In PCX RLE a byte of 0xC0 or above is read as a run count, so such a pixel goes out as a run
    // of one (0xC1) followed by the value.
    if (p >= 0xC0)
      bytes.push_back(static_cast<char>(0xC1));
    bytes.push_back(static_cast<char>(p));
  }
  // Marker 12 is followed by a 768-byte palette, which is the layout an 8-bit PCX palette takes at
  // the end of the file.
  bytes.push_back(12);
  bytes.append(768, '\0');
  s.prefix().write(name, bytes);
}

constexpr int BAR_W = 200, BAR_H = 6, BAR_X = 30, BAR_Y = 40;

// The two pictures take disjoint ranges, full 100..149 and empty 30..49, and both vary by
// position, so one pixel tells which picture and which column it came from: full_at(60, 2) is 132
// and empty_at(60, 2) is 34.
std::uint8_t full_at(int x, int y) {
  return static_cast<std::uint8_t>(100 + (x * 3 + y) % 50);
}
std::uint8_t empty_at(int x, int y) {
  return static_cast<std::uint8_t>(30 + (x + 2 * y) % 20);
}

// The pictures are written before each test: matching full and empty ones, and a short one with a
// row fewer for the size check.
class StatusBarTest : public Widgets {
protected:
  void SetUp() override {
    Widgets::SetUp();
    std::vector<std::uint8_t> full, empty;
    for (int y = 0; y < BAR_H; ++y)
      for (int x = 0; x < BAR_W; ++x) {
        full.push_back(full_at(x, y));
        empty.push_back(empty_at(x, y));
      }
    put_pcx(session, "full.pcx", BAR_W, BAR_H, full);
    put_pcx(session, "empty.pcx", BAR_W, BAR_H, empty);
    put_pcx(session, "short.pcx", BAR_W, BAR_H - 1, std::vector<std::uint8_t>(BAR_W * (BAR_H - 1), 5));
  }

  // The window as it must be with `fill` columns of the full picture.
  static std::vector<std::uint8_t> expected(int fill) {
    // Only the bar's BAR_W x BAR_H rectangle at (BAR_X, BAR_Y) differs from the plain window.
    std::vector<std::uint8_t> frame(WW * WH, WIN_COLOR);
    for (int y = 0; y < BAR_H; ++y)
      for (int x = 0; x < BAR_W; ++x)
        frame[static_cast<std::size_t>((BAR_Y + y) * WW + BAR_X + x)] =
            x < fill ? full_at(x, y) : empty_at(x, y);
    return frame;
  }

  // Checks the window buffer, the fill the bar reports, and four screen columns of the bar's row
  // 2: the first, the last filled, the first empty and the last. Columns outside the bar are
  // skipped, such as -1 at fill 0 and BAR_W at a full bar.
  void expect_fill(int fill, const std::string& what) {
    EXPECT_EQ(first_difference(expected(fill), pixels_of(window), WW), "") << what;
    int got = 0, start = 0, end = 0;
    status_bar_get("Progress", &got, &start, &end, __FILE__, __LINE__);
    EXPECT_EQ(got, fill) << what;
    // What reached the screen: the bar's rectangle on the screen.
    const auto& screen = winsys_test::screen_pixels();
    for (int x : {0, fill - 1, fill, BAR_W - 1}) {
      if (x < 0 || x >= BAR_W)
        continue;
      const std::size_t at =
          static_cast<std::size_t>((WY + BAR_Y + 2) * winsys_test::SCREEN_W + WX + BAR_X + x);
      EXPECT_EQ(screen[at], x < fill ? full_at(x, 2) : empty_at(x, 2)) << what << " screen column " << x;
    }
  }
};

TEST_F(StatusBarTest, ShowsTheLeftmostFillColumnsOfTheFullPicture) {
  status_bar_create("Progress", window, "full.pcx", "empty.pcx", BAR_X, BAR_Y, __FILE__, __LINE__);
  ASSERT_EQ(status_bar_active(), 1);
  EXPECT_EQ(pixels_of(window), std::vector<std::uint8_t>(WW * WH, WIN_COLOR))
      << "nothing is drawn before a set";
  for (int fill : {0, 1, BAR_W / 2, BAR_W}) {
    status_bar_set("Progress", fill, BAR_W, __FILE__, __LINE__);
    expect_fill(fill, "set " + std::to_string(fill));
  }
  status_bar_set_range("Progress", 0.25f, 0.75f, __FILE__, __LINE__);
  expect_fill(50, "range 0.25 .. 0.75");
  status_bar_step("Progress", 0.5f, __FILE__, __LINE__);
  expect_fill(100, "step 0.5");
  status_bar_step("Progress", 1.0f, __FILE__, __LINE__);
  expect_fill(150, "step 1");
}

// The installer sets the bar after every block it copies: a set that
// keeps the fill draws nothing, one that moves it only the columns between
// the two fills. Marks left in the window show what was drawn over.
TEST_F(StatusBarTest, ASetDrawsOnlyTheColumnsWhoseLookChanges) {
  status_bar_create("Progress", window, "full.pcx", "empty.pcx", BAR_X, BAR_Y, __FILE__, __LINE__);
  status_bar_set("Progress", 50, BAR_W, __FILE__, __LINE__);
  expect_fill(50, "set 50");
  std::uint8_t* buffer = win_get_buffer(window);
  // 0xEE is in neither picture's range, so a mark that survives proves its column was not drawn
  // over.
  constexpr std::uint8_t MARK = 0xEE;
  const auto at = [&](int column) { return buffer + (BAR_Y + 2) * WW + BAR_X + column; };
  for (int column : {10, 60, 120})
    *at(column) = MARK;
  // 0.25 × 200 is 50 columns again, so none of the three marks may be touched.
  status_bar_set_range("Progress", 0.25f, 0.26f, __FILE__, __LINE__); // 50 columns again
  for (int column : {10, 60, 120})
    EXPECT_EQ(*at(column), MARK) << "unchanged fill, column " << column;
  // Moving from 50 to 100 redraws only columns 50..99: 60 becomes full, while 10 and 120 keep
  // their marks.
  status_bar_set("Progress", 100, BAR_W, __FILE__, __LINE__);
  EXPECT_EQ(*at(10), MARK);
  EXPECT_EQ(*at(60), full_at(60, 2));
  EXPECT_EQ(*at(120), MARK);
  // Moving back to 55 redraws columns 55..99 from the empty picture.
  status_bar_set("Progress", 55, BAR_W, __FILE__, __LINE__);
  EXPECT_EQ(*at(60), empty_at(60, 2));
  EXPECT_EQ(*at(10), MARK);
  // A new bar draws whole.
  status_bar_create("Progress", window, "full.pcx", "empty.pcx", BAR_X, BAR_Y, __FILE__, __LINE__);
  status_bar_set("Progress", 55, BAR_W, __FILE__, __LINE__);
  expect_fill(55, "a new bar");
}

// Fills are clamped to 0..BAR_W: a range of -1..3 starts below zero, step 2 reaches -1 + 2 × 4 =
// 7, far past full, and 5000 over a total of -7 still shows a full bar.
TEST_F(StatusBarTest, ValuesOutsideTheBarShowAnEmptyOrAFullBar) {
  status_bar_create("Progress", window, "full.pcx", "empty.pcx", BAR_X, BAR_Y, __FILE__, __LINE__);
  status_bar_set_range("Progress", -1.0f, 3.0f, __FILE__, __LINE__);
  expect_fill(0, "range -1 .. 3");
  status_bar_step("Progress", 2.0f, __FILE__, __LINE__);
  expect_fill(BAR_W, "step 2");
  status_bar_set("Progress", 5000, -7, __FILE__, __LINE__);
  expect_fill(BAR_W, "set 5000");
  status_bar_put("Progress", -3, 0, 0, __FILE__, __LINE__);
  status_bar_step("Progress", 0.0f, __FILE__, __LINE__);
  expect_fill(0, "put below 0, then step");
}

// A missing picture, or one whose size differs from the other, leaves no bar at all: every call is
// ignored, get reports -1 three times, and the window is untouched.
TEST_F(StatusBarTest, NoBarFromPicturesOfDifferentSizesOrMissingOnes) {
  const auto before = pixels_of(window);
  for (const char* empty : {"short.pcx", "missing.pcx"}) {
    status_bar_create("Progress", window, "full.pcx", empty, BAR_X, BAR_Y, __FILE__, __LINE__);
    EXPECT_EQ(status_bar_active(), 0) << empty;
    status_bar_set("Progress", 10, 20, __FILE__, __LINE__);
    status_bar_step("Progress", 0.5f, __FILE__, __LINE__);
    int fill = 0, start = 0, end = 0;
    status_bar_get("Progress", &fill, &start, &end, __FILE__, __LINE__);
    EXPECT_EQ(fill, -1);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
  }
  EXPECT_EQ(pixels_of(window), before);
}

// At x = WW - BAR_W / 2 = 200 the bar would reach column 399 of a 300-wide window, so a full set
// draws nothing.
TEST_F(StatusBarTest, ABarPartlyOutsideItsWindowIsNotDrawn) {
  status_bar_create("Progress", window, "full.pcx", "empty.pcx", WW - BAR_W / 2, BAR_Y, __FILE__, __LINE__);
  const auto before = pixels_of(window);
  status_bar_set("Progress", BAR_W, BAR_W, __FILE__, __LINE__);
  EXPECT_EQ(pixels_of(window), before);
}

int called_with_value = 0;
// Stores the int the display points at, so the test can see the callback ran with the current
// value.
void remember_value(void* value) {
  called_with_value = *static_cast<int*>(value);
}

TEST_F(Widgets, ValueDisplaysFormatTheirValues) {
  int count = 7;
  float half = 0.5f, minus = -2.7f;
  // 16.16 fixed point: 0x18000 / 65536 = 1.5.
  int fixed = 0x18000; // 1.5
  char text[] = "abc";
  struct Case {
    void* value;
    int type;
    const char* shown;
  } cases[] = {
      {&half, UPDATE_FLOAT | UPDATE_SHOW_PERCENT, "  50.00% "}, // "%6.2f" pads to six
      {&count, UPDATE_INT | UPDATE_SHOW_PERCENT, " 700.00% "},
      {&minus, UPDATE_FLOAT | UPDATE_SHOW_INT, " -2 "},
      {&count, UPDATE_INT | UPDATE_SHOW_FLOAT, " 7.000000 "},
      {&fixed, UPDATE_FIXED | UPDATE_SHOW_FLOAT, " 1.500000 "},
      {text, UPDATE_TEXT, "abc"},
  };
  for (const Case& c : cases) {
    const int slot = win_register_update(window, 0, 0, nullptr, c.value, c.type, 200);
    ASSERT_GE(slot, 0);
    char out[64];
    ASSERT_TRUE(win_update_format(slot, out, sizeof out));
    EXPECT_STREQ(out, c.shown);
    EXPECT_EQ(win_delete_update(slot), 1);
  }
  const int call = win_register_update(window, 0, 0, remember_value, &count, UPDATE_INT | UPDATE_CALL, 200);
  // The input type 0x20 and the output bits 0x1000 are taken at registration, but the display
  // prints nothing and formatting refuses them.
  const int bad_in = win_register_update(window, 0, 0, nullptr, &count, 0x20 | UPDATE_SHOW_INT, 200);
  const int bad_out = win_register_update(window, 0, 0, nullptr, &count, UPDATE_INT | 0x1000, 200);
  const auto before = pixels_of(window);
  // One pass calls the callback with count's current value, 7, and leaves the window's pixels as
  // they were.
  win_run_updates();
  EXPECT_EQ(called_with_value, 7);
  EXPECT_EQ(pixels_of(window), before) << "a callback and invalid types print nothing";
  char out[8];
  EXPECT_FALSE(win_update_format(call, out, sizeof out));
  EXPECT_FALSE(win_update_format(bad_in, out, sizeof out));
  EXPECT_FALSE(win_update_format(bad_out, out, sizeof out));
}

TEST_F(Widgets, ValueDisplayPrintsIntoItsWindow) {
  char text[] = "ab";
  // The first free slot is 0; the text goes at (20, 30) of the window in ink 200.
  ASSERT_EQ(win_register_update(window, 20, 30, nullptr, text, UPDATE_TEXT, 200), 0);
  win_run_updates();
  std::vector<std::uint8_t> expected(WW * WH, WIN_COLOR);
  draw_boxes(expected, WW, 0, WW, 20, 30, 2, 200);
  // The gap between the glyphs is the window's colour: text is printed on
  // a fill of the window colour.
  EXPECT_EQ(first_difference(expected, pixels_of(window), WW), "");
}

// There are 32 slots, numbered 0..31, and a 33rd registration returns -1. A freed slot is reused
// first even for another window's id, and removing a window drops its fields and its own records
// while slot 5, owned by window + 1000, stays until deleted, after which slot 0 is free again.
TEST_F(Widgets, ThirtyTwoSlotsThenRemovalByWindow) {
  int value = 1;
  for (int i = 0; i < WIN_UPDATE_SLOTS; ++i)
    EXPECT_EQ(win_register_update(window, 0, 0, nullptr, &value, UPDATE_INT | UPDATE_SHOW_INT, 200), i);
  EXPECT_EQ(win_register_update(window, 0, 0, nullptr, &value, UPDATE_INT | UPDATE_SHOW_INT, 200), -1);
  for (int bad : {-1, 32, 1000})
    EXPECT_EQ(win_delete_update(bad), 0);
  EXPECT_EQ(win_delete_update(5), 1);
  EXPECT_EQ(win_delete_update(5), 0);
  EXPECT_EQ(win_register_update(window + 1000, 0, 0, nullptr, &value, UPDATE_INT | UPDATE_SHOW_INT, 200), 5);
  const int field = text_field_create(window, 0, 0, 10, 0, 0, 200, 7);
  widget_remove_window(window);
  EXPECT_EQ(text_field_get(field), nullptr);
  EXPECT_EQ(win_delete_update(5), 1) << "another window's record stays";
  EXPECT_EQ(win_delete_update(0), 0);
  EXPECT_EQ(win_register_update(window, 0, 0, nullptr, &value, UPDATE_INT | UPDATE_SHOW_INT, 200), 0);
}

} // namespace
