// Scrolling lists driven through the event loop by scripted keys and
// mouse clicks: the selection, the scrolling, the callbacks, and the
// pixels each item band shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "winsys/controls_support.h"
#include "winsys/list.h"
#include "winsys/support_winsys.h"

namespace {

using namespace controls_test;
using winsys_test::Session;

// INK and SELECTED are the two colours handed to list_set_items; all three colours differ, so
// bands_with can tell background, plain items and the selected item apart by pixel value alone.
constexpr std::uint8_t WIN_COLOR = 20, INK = 200, SELECTED = 201;
constexpr int WX = 100, WY = 80;
constexpr int WW = 300, WH = 200;
constexpr int LX = 20, LY = 30, LW = 200;
// Item n starts STEP * n rows below the list's top: GLYPH_H glyph rows plus one gap row per item.
constexpr int STEP = GLYPH_H + 1; // line gap 1
// The 5 spare rows form a partial fifth band; bands_with scans it as well, which is how the tests
// check that no partial item is drawn there.
constexpr int LH = 4 * STEP + 5;  // four whole items fit, not a fifth

// Callback log: "s3" on_select(3), "d3" double click, "e3" type-ahead
// end, "t" scroll.
std::vector<std::string> calls;
void on_select(int i) {
  calls.push_back("s" + std::to_string(i));
}
void on_double(int i) {
  calls.push_back("d" + std::to_string(i));
}
void on_end(int i) {
  calls.push_back("e" + std::to_string(i));
}
// The scroll callback takes no index, so a scroll shows in the log only as "t" between the
// selections around it.
void on_scroll() {
  calls.push_back("t");
}

// Each test calls open once before using list; TearDown deletes the list first and only then drops
// the session.
class List : public ::testing::Test {
protected:
  // The script is the headless input the session replays, and flags and height go straight to
  // list_create. calls is cleared last, so anything the setup itself logs is never seen by the
  // tests.
  void open(const std::string& script, std::vector<std::string> texts, unsigned flags = 0, int height = LH) {
    session = std::make_unique<Session>(0, script, true);
    window = open_window("listwin", WX, WY, WW, WH, WIN_COLOR);
    items = std::move(texts);
    pointers.clear();
    // The pointers are taken after the strings have moved into the fixture, so they point at
    // storage that lives as long as the fixture.
    for (const std::string& t : items)
      pointers.push_back(t.c_str());
    list = list_create(LX, LY, LW, height, flags);
    ASSERT_NE(list, nullptr);
    // Only the select callback goes through list_set_callbacks; the other three are set on the
    // fields directly.
    list_set_callbacks(*list, on_select, nullptr, nullptr);
    list->on_double_click = on_double;
    list->on_type_ahead_end = on_end;
    list->on_scroll = on_scroll;
    list_set_items(*list, nullptr, pointers.data(), static_cast<int>(pointers.size()), 0, INK, SELECTED);
    calls.clear();
  }
  void TearDown() override {
    list_delete(list);
    session.reset();
  }
  // The event loop of a screen holding the list.
  void run(int extra = 40) {
    // Each pass hands one input_get() result to list_input. Once the script is done, `extra` more
    // passes let its last waits and releases take effect. The 100000 cap ends a script that never
    // finishes instead of hanging the test.
    int after = 0;
    for (int pass = 0; pass < 100000 && after < extra; ++pass) {
      if (headless_script_done())
        ++after;
      list_input(*list, input_get(), 1);
    }
  }
  // Which item band (0 = top) holds pixels of `color` in the list area.
  std::vector<int> bands_with(std::uint8_t color) const {
    std::vector<int> bands;
    const std::uint8_t* pixels = win_get_buffer(window);
    // Only the GLYPH_H glyph rows of a band are scanned, not its gap row, and the last band is cut
    // at the list's bottom: band 4 starts 4 * STEP rows down, so only 5 rows of it remain before
    // LY + LH.
    for (int band = 0; band * STEP < LH; ++band) {
      bool found = false;
      for (int y = LY + band * STEP; y < LY + band * STEP + GLYPH_H && y < LY + LH; ++y)
        for (int x = LX; x < LX + LW; ++x)
          found = found || pixels[y * WW + x] == color;
      if (found)
        bands.push_back(band);
    }
    return bands;
  }
  std::unique_ptr<Session> session;
  int window = -1;
  std::vector<std::string> items;
  // These borrow from items and stay valid only while items is unchanged.
  std::vector<const char*> pointers;
  ListDevice* list = nullptr;
};

std::vector<std::string> numbered(int n) {
  std::vector<std::string> v;
  // Every name starts with "item", so the names differ only in their digits.
  for (int i = 0; i < n; ++i)
    v.push_back("item" + std::to_string(i));
  return v;
}

std::string keys(const char* key, int count, int gap_ms = 50) {
  std::string s;
  // keys("Down", 2) gives "key Down\nwait 50\nkey Down\nwait 50\n".
  for (int i = 0; i < count; ++i)
    s += std::string("key ") + key + "\nwait " + std::to_string(gap_ms) + "\n";
  return s;
}

TEST_F(List, DownArrowsSelectFromTheFirstAndScrollTheSelectionIntoView) {
  // Trace: from no selection, the first Down selects item 0, and five more reach 5. Items 0-3 fit,
  // so selecting 4 scrolls top to 1 and selecting 5 scrolls it to 2, each scroll logged as "t"
  // before its selection. Item 5 then sits in band 3, items 2-4 in bands 0-2, and band 4 stays
  // empty.
  open(keys("Down", 6), numbered(10));
  EXPECT_EQ(list->visible_count, 4);
  run();
  EXPECT_EQ(list_get_selected(*list), 5);
  EXPECT_EQ(list_get_top(*list), 2) << "the selection is the last visible item";
  EXPECT_EQ(calls, (std::vector<std::string>{"s0", "s1", "s2", "s3", "t", "s4", "t", "s5"}));
  EXPECT_EQ(bands_with(SELECTED), std::vector<int>{3});
  EXPECT_EQ(bands_with(INK), (std::vector<int>{0, 1, 2}));
}

TEST_F(List, UpArrowsScrollBackAndStopAtTheFirst) {
  open(keys("Up", 4), numbered(10));
  // Selecting 7 scrolls it onto the bottom row: top = 7 - 3 = 4.
  ASSERT_EQ(list_select(*list, 7), 1);
  EXPECT_EQ(list_get_top(*list), 4);
  calls.clear();
  // The four Ups go 6, 5, 4, 3; only 3 leaves the view, so top follows it to 3 and the selection
  // lands in band 0.
  run();
  EXPECT_EQ(list_get_selected(*list), 3);
  EXPECT_EQ(list_get_top(*list), 3);
  EXPECT_EQ(bands_with(SELECTED), std::vector<int>{0});
  list_select(*list, 0);
  calls.clear();
  // On the first item, Up is refused: it returns 0 and no callback runs.
  EXPECT_EQ(list_key(*list, KEY_UP, LIST_KEY_ARROWS), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(List, DownOnTheLastItemChangesNothing) {
  open("", numbered(3));
  ASSERT_EQ(list_select(*list, 2), 1);
  calls.clear();
  EXPECT_EQ(list_key(*list, KEY_DOWN, LIST_KEY_ARROWS), 0);
  EXPECT_EQ(list_get_selected(*list), 2);
  EXPECT_TRUE(calls.empty());
}

TEST_F(List, HeldArrowWaitsBeforeRepeating) {
  open("", numbered(10));
  EXPECT_EQ(list_key(*list, KEY_DOWN, LIST_KEY_ARROWS), 1);
  pass_time(100);
  // Two calls with the same key and no -1 between them count as one held key; only 550 ms after
  // the first press does the repeat delay let it move again.
  EXPECT_EQ(list_key(*list, KEY_DOWN, LIST_KEY_ARROWS), 0) << "still within the repeat delay";
  pass_time(450);
  EXPECT_EQ(list_key(*list, KEY_DOWN, LIST_KEY_ARROWS), 1);
  EXPECT_EQ(list_get_selected(*list), 1);
  // A key of -1 reports that nothing is held, which ends the hold.
  EXPECT_EQ(list_key(*list, -1, LIST_KEY_ARROWS), 0);
  EXPECT_EQ(list_key(*list, KEY_DOWN, LIST_KEY_ARROWS), 1) << "a new press moves at once";
  EXPECT_EQ(list_key(*list, KEY_DOWN, 0), 0) << "arrows off";
}

TEST_F(List, TypeAheadNarrowsAndTimesOut) {
  // Trace: d selects Disk (1), and r makes "dr", which selects Drive (2). The 700 ms wait passes
  // the timeout, so e2 ends that search and f starts a new one at Floppy (3).
  open("key d\nwait 50\nkey r\nwait 700\nkey f\nwait 50", {"Apple", "Disk", "Drive", "Floppy"});
  run();
  EXPECT_EQ(list_get_selected(*list), 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"s1", "s2", "e2", "s3"}));
}

TEST_F(List, TypeAheadKeyAfterTheTimeoutOnlyEndsTheSequence) {
  open("", {"Apple", "Disk", "Drive", "Floppy"});
  EXPECT_EQ(list_key(*list, 'd', LIST_TYPE_AHEAD), 1);
  // Matching ignores case: 'd' and then 'R' select Disk and then Drive.
  EXPECT_EQ(list_key(*list, 'R', LIST_TYPE_AHEAD), 1);
  EXPECT_EQ(list_get_selected(*list), 2);
  pass_time(600);
  // After the 600 ms wait, the first key only reports the end of the search (e2) and returns 0
  // without searching.
  EXPECT_EQ(list_key(*list, 'a', LIST_TYPE_AHEAD), 0);
  EXPECT_EQ(list_get_selected(*list), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"s1", "s2", "e2"}));
  EXPECT_EQ(list_key(*list, 'a', LIST_TYPE_AHEAD), 1) << "the next key starts a new search";
  EXPECT_EQ(list_get_selected(*list), 0);
}

TEST_F(List, TypeAheadRefusesItemsThatDoNotShareThePrefix) {
  open("", {"Dab", "Dax", "Dbx"});
  // Trace: 'd' selects Dab (0). "da" still matches Dab, so nothing changes and 0 is returned.
  // "dax" moves to Dax (1). "daxq" matches nothing, and after that miss even 'x' is refused until
  // the timeout.
  EXPECT_EQ(list_key(*list, 'd', LIST_TYPE_AHEAD), 1);
  EXPECT_EQ(list_key(*list, 'a', LIST_TYPE_AHEAD), 0) << "the selected item itself matches";
  EXPECT_EQ(calls.back(), "s0");
  EXPECT_EQ(list_key(*list, 'x', LIST_TYPE_AHEAD), 1);
  EXPECT_EQ(list_get_selected(*list), 1);
  EXPECT_EQ(list_key(*list, 'q', LIST_TYPE_AHEAD), 0);
  EXPECT_EQ(list_key(*list, 'x', LIST_TYPE_AHEAD), 0) << "no match: keys wait for the timeout";
  EXPECT_EQ(list_get_selected(*list), 1);
}

TEST_F(List, ArrowBlocksANewSearchUntilTheTimeout) {
  open("", {"Apple", "Disk", "Drive"});
  // With both arrows and type-ahead on, Down selects Apple; the 'd' that follows is refused
  // instead of jumping to Disk.
  EXPECT_EQ(list_key(*list, KEY_DOWN, LIST_INPUT_KEY_FLAGS), 1);
  EXPECT_EQ(list_key(*list, 'd', LIST_INPUT_KEY_FLAGS), 0);
  EXPECT_EQ(list_get_selected(*list), 0);
}

// The screen position of item band `band`, a few pixels into it.
std::string click_band(int band) {
  // The point is 30 pixels in from the list's left and 4 rows into the band, in screen
  // coordinates: window origin plus list offset.
  const int x = WX + LX + 30, y = WY + LY + band * STEP + 4;
  return "move " + std::to_string(x) + " " + std::to_string(y) +
         "\nwait 40\npress\nwait 40\nrelease\nwait 40\n";
}

TEST_F(List, ClickSelectsAndASecondQuickClickIsADoubleClick) {
  // Two clicks 80 ms apart; then one more 300 ms later.
  const std::string quick = "move 150 " + std::to_string(WY + LY + 2 * STEP + 4) +
                            "\nwait 40\npress\nwait 40\nrelease\nwait 40\npress\nwait 40\nrelease\n";
  // x 150 is WX + 50, inside the list. The two clicks of quick are 80 ms apart, and 300 ms then
  // pass before a third click on band 2.
  open(quick + "wait 300\n" + click_band(2), numbered(10));
  run();
  EXPECT_EQ(list_get_selected(*list), 2);
  // The second quick click logs d2 instead of another s2; the slow third click on the already
  // selected item logs nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"s2", "d2"}));
  EXPECT_EQ(bands_with(SELECTED), std::vector<int>{2});
}

TEST_F(List, SingleClickModeReportsTheSelectedItemAgain) {
  open(click_band(1) + click_band(1), numbered(10));
  // The flag is set after open and before run replays the clicks. The two clicks are 120 ms apart,
  // and each logs s1 even though the second one hits the selected item.
  list->single_click = 1;
  run();
  EXPECT_EQ(calls, (std::vector<std::string>{"s1", "s1"}));
}

TEST_F(List, ClickBelowTheLastItemOrOutsideSelectsNothing) {
  // This point is three pixels right of the list, at the height of band 0.
  const std::string outside = "move " + std::to_string(WX + LX + LW + 3) + " " + std::to_string(WY + LY + 4) +
                              "\nwait 40\npress\nwait 40\nrelease\nwait 40\n";
  // There are only two items, so band 3 is empty list area; neither click selects anything.
  open(click_band(3) + outside, numbered(2));
  run();
  EXPECT_EQ(list_get_selected(*list), -1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(List, ClickOnAScrolledListSelectsTheShownItem) {
  open(click_band(1), numbered(10));
  // With top at 5, band 1 shows item 5 + 1 = 6.
  list_set_top(*list, 5);
  run();
  EXPECT_EQ(list_get_selected(*list), 6);
}

TEST_F(List, MousePollsAreRateLimited) {
  open("", numbered(3));
  pass_time(40);
  // The first poll comes 40 ms after opening. An immediate second poll returns 0, and one
  // LIST_POLL_MS later a poll returns 1 again.
  EXPECT_EQ(list_mouse(*list), 1);
  EXPECT_EQ(list_mouse(*list), 0);
  pass_time(LIST_POLL_MS);
  EXPECT_EQ(list_mouse(*list), 1);
}

TEST_F(List, OnlyWholeItemsAreShownAndSelectingALaterOneScrolls) {
  open("", numbered(10));
  // There are ten items, but ink appears only in bands 0-3; the partial fifth band is left empty.
  EXPECT_EQ(bands_with(INK), (std::vector<int>{0, 1, 2, 3}));
  // Putting 8 on the bottom row gives top 8 - 3 = 5, which puts the selection in band 3.
  ASSERT_EQ(list_select(*list, 8), 1);
  EXPECT_EQ(list_get_top(*list), 5);
  EXPECT_EQ(bands_with(SELECTED), std::vector<int>{3});
  // Indices outside 0..9 are refused and leave the selection at 8.
  EXPECT_EQ(list_select(*list, 10), 0);
  EXPECT_EQ(list_select(*list, -1), 0);
  EXPECT_EQ(list_get_selected(*list), 8);
  list_clear_selection(*list);
  EXPECT_TRUE(bands_with(SELECTED).empty());
}

// Items that are empty, far too long for the list or missing draw
// nothing outside the list's area.
TEST_F(List, EmptyAndOverLongItemsStayInsideTheArea) {
  // Item 1 is 2000 characters long and item 3 is 300 spaces followed by a y; a null fifth item is
  // added below.
  open("", {"", std::string(2000, 'w'), "x", std::string(300, ' ') + "y"});
  std::vector<const char*> with_null = pointers;
  with_null.push_back(nullptr);
  list_set_items(*list, nullptr, with_null.data(), static_cast<int>(with_null.size()), 0, INK, SELECTED);
  // Selecting the null item 4 scrolls top to 4 - 3 = 1. Selecting item 1 then needs no scroll, so
  // the bands show items 1 to 4.
  list_select(*list, 4);
  list_select(*list, 1);
  ASSERT_EQ(list_get_top(*list), 1);
  ASSERT_EQ(list->visible_count, 4);
  const std::uint8_t* pixels = win_get_buffer(window);
  for (int y = 0; y < WH; ++y)
    for (int x = 0; x < WW; ++x) {
      const bool inside = x >= LX && x < LX + LW && y >= LY && y < LY + LH;
      if (!inside) {
        ASSERT_EQ(pixels[y * WW + x], WIN_COLOR) << x << "," << y;
      }
    }
  // The long item fills its band's whole width, centred and cut; the item
  // of 300 spaces and a letter shows its first 255 characters: nothing.
  EXPECT_EQ(pixels[LY * WW + LX], SELECTED);
  EXPECT_EQ(pixels[LY * WW + LX + LW - 1], SELECTED);
  EXPECT_EQ(bands_with(SELECTED), std::vector<int>{0});
  // Band 1 shows "x"; bands 2 and 3 (the spaces and the null item) draw nothing.
  EXPECT_EQ(bands_with(INK), std::vector<int>{1});
}

// Word-wrapped items: an item's height is its line count.
TEST_F(List, MultiLineItemsAreHitByTheirWrappedHeight) {
  // 40 pixels hold five glyphs: "aaaa bbbb" wraps into two lines.
  session = nullptr;
  // Item 0's line and gap take GLYPH_H + 1 rows and item 1's first line GLYPH_H more, so the extra
  // 4 rows land inside item 1's second line.
  const int y1 = WY + LY + GLYPH_H + 1 + GLYPH_H + 4; // second line of item 1
  open("move " + std::to_string(WX + LX + 20) + " " + std::to_string(y1) +
           "\nwait 40\npress\nwait 40\nrelease\nwait 40\n",
       {"aa", "aaaa bbbb", "cc"}, LIST_MULTILINE);
  // The width is changed on the field after open, so list_draw runs again before visible_count is
  // read. The items wrap into 1 + 2 + 1 lines, which gives three items.
  list->width = 40;
  list_draw(*list);
  EXPECT_EQ(list->visible_count, 3);
  run();
  EXPECT_EQ(list_get_selected(*list), 1);
}

TEST_F(List, RandomCallsStayInsideTheWindow) {
  open("", numbered(3));
  // The fixed seed makes the 300 rounds the same on every run.
  std::mt19937 random(14);
  // texts is declared outside the loop, so the strings behind ptrs stay alive through each round's
  // calls.
  std::vector<std::string> texts;
  for (int round = 0; round < 300; ++round) {
    // Each round has 0 to 11 items, each up to 399 copies of one letter, sometimes with one space
    // in its first half.
    const int count = static_cast<int>(random() % 12);
    texts.assign(static_cast<std::size_t>(count), "");
    std::vector<const char*> ptrs;
    for (auto& t : texts) {
      t.assign(random() % 400, static_cast<char>('a' + random() % 26));
      if (random() % 5 == 0)
        t[random() % (t.size() + 1) / 2] = ' ';
      ptrs.push_back(t.c_str());
    }
    list->flags = random() % 2;
    list->line_gap = static_cast<int>(random() % 4);
    // The line gap set on the field is also passed to list_load_items.
    list_load_items(*list, ptrs.data(), count, 0, list->line_gap, INK, SELECTED);
    // Top and selection indices range over -5..14, so they fall outside the item range at both
    // ends.
    list_set_top(*list, static_cast<int>(random() % 20) - 5);
    for (int k = 0; k < 20; ++k) {
      switch (random() % 5) {
      case 0:
        list_select(*list, static_cast<int>(random() % 20) - 5);
        break;
      case 1:
        list_key(*list, random() % 2 ? KEY_UP : KEY_DOWN, LIST_KEY_ARROWS);
        // A -1 after each arrow ends the hold, so the next arrow is a new press rather than a
        // repeat inside the delay.
        list_key(*list, -1, 0);
        break;
      case 2:
        list_key(*list, 'a' + static_cast<int>(random() % 26), LIST_TYPE_AHEAD);
        break;
      case 3:
        list_clear_selection(*list);
        break;
      default:
        list_select_notify(*list, static_cast<int>(random() % 20) - 5);
      }
      // The selection must be -1 or below the item count; with no items the bound is taken as 1,
      // so 0 also passes.
      ASSERT_GE(list_get_selected(*list), -1);
      ASSERT_LT(list_get_selected(*list), std::max(count, 1));
    }
  }
  // After all rounds, nothing may have been drawn outside the list rectangle.
  const std::uint8_t* pixels = win_get_buffer(window);
  for (int y = 0; y < WH; ++y)
    for (int x = 0; x < WW; ++x)
      if (x < LX || x >= LX + LW || y < LY || y >= LY + LH) {
        ASSERT_EQ(pixels[y * WW + x], WIN_COLOR) << x << "," << y;
      }
}

} // namespace
