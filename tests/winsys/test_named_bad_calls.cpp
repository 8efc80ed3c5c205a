// Random and hostile calls into named windows, buttons and regions: long
// names, missing names, positions far outside, huge texts. Nothing may be
// written outside a buffer (the sanitizer build sees it) and the table
// stays consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "winsys/button.h"
#include "winsys/named_button.h"
#include "winsys/named_region.h"
#include "winsys/named_window.h"
#include "winsys/support_named.h"
#include "winsys/window_manager.h"

using named_test::NamedSession;

namespace {

// These callbacks do nothing; they only have the signatures the button and region setters take.
void ignore_button(int, int) {}
void ignore_region(Region*, int, int) {}

TEST(NamedBadCalls, RandomCallsKeepTheTableConsistent) {
  NamedSession session;
  // The fixed seed makes a failing step number repeat on every run.
  std::mt19937 random(20261212);
  // The table keeps names of up to 31 characters (checked below); the 32- and 200-character names
  // are longer than that.
  const std::vector<std::string> names = {
      "a", "B", "c", std::string(31, 'n'), std::string(32, 'n'), std::string(200, 'z'), ""};
  const std::string long_text(1000, 'm');
  // pick(n) gives a value from 0 to n - 1.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto number = [&]() {
    // One value in four comes from these edge cases, which include the int limits; the rest fall
    // in -50..249.
    static const int values[] = {0, 1, -1, 7, 63, 64, 639, 640, 1000, -100000, 2147483647, -2147483647 - 1};
    return pick(4) == 0 ? values[pick(12)] : pick(300) - 50;
  };
  const auto name = [&]() -> const char* {
    // One pick in eight gives a null name.
    const int i = pick(static_cast<int>(names.size()) + 1);
    return i == static_cast<int>(names.size()) ? nullptr : names[static_cast<std::size_t>(i)].c_str();
  };
  // A text is null, 1000 characters with no break, a short multi-line text with runs of spaces, or
  // empty.
  const auto text = [&]() -> const char* {
    switch (pick(4)) {
    case 0:
      return nullptr;
    case 1:
      return long_text.c_str();
    case 2:
      return "ab cd\nef  mmmmmmmmmmmmmm i";
    default:
      return "";
    }
  };
  // Widths and heights are picked below 300 and pitches up to 300, so a 300 x 300 image covers any
  // picture size that is asked for.
  std::vector<std::uint8_t> image(300 * 300, 7);
  int most_windows = 0, most_buttons = 0, most_regions = 0;
  for (int step = 0; step < 4000; ++step) {
    // There are 24 choices: cases 0 to 22 one each, and the default for the rest.
    switch (pick(24)) {
    case 0:
      named_win_create(name(), number(), number(), pick(400) - 5, pick(300) - 5, pick(300), 0);
      break;
    case 1:
      named_win_delete(name());
      break;
    case 2:
      named_win_select(name());
      break;
    case 3:
      named_win_push(name());
      break;
    case 4:
      named_win_pop();
      break;
    case 5:
      // The colour argument sometimes has extra high bits set on top of a value from 0 to 255.
      named_win_print_aligned(named_win_current_id(), text(), number(), number(), number(), number(),
                              number(), pick(256) | (pick(2) * 0x2010000), pick(4));
      break;
    case 6:
      named_win_print_wrapped(named_win_current_id(), text(), number(), number(), number(), number(),
                              pick(256) | 0x10000, pick(3));
      break;
    case 7:
      named_win_print_at(text(), number(), number(), number(), pick(256));
      break;
    case 8:
      named_win_goto(number(), number());
      named_win_print(text());
      break;
    case 9:
      named_win_fill_rect_rgb(number(), number(), number(), number(), 0.5f, 2.0f, -1.0f);
      break;
    case 10:
      named_win_blit(image.data(), pick(300), pick(300), number(), number(), number());
      break;
    case 11:
      named_win_blit_trans(image.data(), pick(300), pick(300), number(), number(), number());
      break;
    case 12:
      named_win_show_image(image.data(), pick(300), pick(300));
      break;
    case 13:
      named_button_add(name(), number(), number(), pick(80) - 2, pick(80) - 2,
                       pick(2) != 0 ? BUTTON_TRANSPARENT : 0u);
      break;
    case 14:
      // The pitch may be smaller than the width.
      named_button_set_pictures(name(), image.data(), pick(2) ? image.data() : nullptr,
                                pick(2) ? image.data() : nullptr, pick(300), pick(300), pick(301));
      break;
    case 15:
      named_button_label_at(name(), text(), number(), number(), number(), number());
      break;
    case 16:
      named_button_set_callback(name(), ignore_button, 1);
      named_button_set_right_callback(name(), ignore_button, 2);
      break;
    case 17:
      // One time in three the name is null, which deletes every button of the current window.
      named_button_delete(pick(3) == 0 ? nullptr : name());
      break;
    case 18:
      // Region begin gets values from -1 to 3.
      named_region_begin(pick(5) - 1);
      break;
    case 19:
      named_region_add_point(number(), number(), pick(2));
      break;
    case 20:
      named_region_end();
      named_region_set_name(name());
      named_region_set_callback(name(), ignore_region, 0);
      break;
    case 21:
      named_region_delete(pick(3) == 0 ? nullptr : name());
      break;
    case 22:
      named_region_send_event(name(), pick(10) - 1);
      // Processing right after sending runs the sent event at once.
      named_win_process();
      break;
    default:
      named_win_count_lines(text(), number(), number());
      break;
    }
    // The table: at most 16 windows, each with a live window of the window
    // manager, names within 31 characters, buttons that exist.
    int in_use = 0;
    // Slots with window < 0 are free. Each used slot must name a window that win_find knows, keep
    // a name that fits, and hold only buttons whose window is the slot's own.
    for (int i = 0; i < NAMED_WIN_COUNT; ++i) {
      const NamedWindow& entry = *named_win_entry(i);
      if (entry.window < 0)
        continue;
      ++in_use;
      ASSERT_NE(win_find(entry.window), nullptr) << "step " << step;
      ASSERT_LE(std::string(entry.name).size(), 31u);
      for (int b = 0; b < entry.button_count; ++b)
        ASSERT_EQ(button_window(entry.buttons[b].button), entry.window) << "step " << step;
    }
    ASSERT_LE(in_use, NAMED_WIN_COUNT);
    most_windows = std::max(most_windows, in_use);
    // It may be that no window is current, so a null result is skipped.
    if (const NamedWindow* current = named_win_current()) {
      most_buttons = std::max(most_buttons, current->button_count);
      most_regions = std::max(most_regions, current->region_count);
    }
  }
  // The calls reached real windows, buttons and regions.
  EXPECT_GE(most_windows, 4);
  EXPECT_GE(most_buttons, 2);
  EXPECT_GE(most_regions, 2);
}

} // namespace
