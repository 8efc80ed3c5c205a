// The edit box and the scrolling list on the headless device, side by side
// with memcpy of their own areas: one keystroke in a 340-pixel edit box
// holding 30 characters against memcpy of the field's area (row by row in
// a 640-wide frame, as the screen copy goes); one step of the selection in
// a list of 1,000 items, 200 x 300 pixels (30 items shown), against memcpy
// of the list's area. The constant beside them is the fixed cost of any
// redraw: putting a one-pixel rectangle of a window on the screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "graphics/text.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "throwaway_machine.h"
#include "winsys/list.h"
#include "winsys/named_window.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int FIELD_W = 340, GLYPH_W = 6, GLYPH_H = 9;
constexpr int LIST_W = 200, LIST_H = 300, ITEMS = 1000;

// 128 glyphs of 6 x 9 pixels, each a hollow box (the space blank).
std::vector<std::uint8_t> box_font() {
  constexpr int count = 128;
  std::vector<std::uint8_t> bytes(20 + 8 * count + count * GLYPH_H, 0);
  auto put32 = [&](std::size_t at, int value) {
    for (int k = 0; k < 4; ++k)
      bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF);
  };
  put32(0, count);
  put32(4, GLYPH_H);
  put32(8, 1);
  for (int c = 0; c < count; ++c) {
    put32(20 + 8 * static_cast<std::size_t>(c), GLYPH_W);
    put32(24 + 8 * static_cast<std::size_t>(c), c * GLYPH_H);
    for (int row = 0; row < GLYPH_H; ++row) {
      const bool edge = row == 0 || row == GLYPH_H - 1;
      bytes[20 + 8 * count + static_cast<std::size_t>(c * GLYPH_H + row)] =
          static_cast<std::uint8_t>(c == ' ' ? 0u
                                    : edge   ? 0xFCu
                                             : 0x84u);
    }
  }
  return bytes;
}

// The window system with one shown 600 x 400 named window, current.
bool start() {
  headless_start(Script{});
  headless_set_end([](int) {});
  win_set_title("bench_widgets");
  // The stop closes the archive's databases; each run opens C:\ again.
  if (arc_current() < 0)
    arc_open(nullptr, nullptr, "C:\\");
  if (named_win_start(1, 0) != 1)
    return false;
  if (named_win_create("bench", 20, 40, 600, 400, 20, 0) < 0 || named_win_select("bench") < 0)
    return false;
  named_win_show();
  widget_init();
  return true;
}

void stop() {
  widget_exit();
  named_win_stop();
  headless_stop();
}

// Typing and rubbing out one character in turn after 30 characters.
void BM_EditBoxKeystroke(benchmark::State& state) {
  if (!start()) {
    state.SkipWithError("no window system");
    return;
  }
  char buffer[260] = "C:\\Program Files\\Sample Games";
  const int field = named_text_field_create(60, 100, FIELD_W, 0, 0, 200, 0);
  edit_box_begin(field, buffer, 259, nullptr, 0);
  bool insert = true;
  for (auto _ : state) {
    edit_box_key(insert ? 'x' : KEY_BACKSPACE);
    insert = !insert;
  }
  edit_box_end();
  stop();
}

void BM_memcpy_field_area(benchmark::State& state) {
  std::vector<std::uint8_t> from(W * H, 3), to(W * H);
  for (auto _ : state) {
    for (int y = 0; y < GLYPH_H; ++y)
      std::memcpy(&to[static_cast<std::size_t>((100 + y) * W + 60)], &from[static_cast<std::size_t>(y * W)],
                  FIELD_W);
    benchmark::ClobberMemory();
  }
}

// A list of ITEMS items. The list keeps pointers to the item array, so the
// texts and the array live in the caller's `texts` and `items`.
ListDevice* thousand_item_list(std::vector<std::string>& texts, std::vector<const char*>& items) {
  for (int i = 0; i < ITEMS; ++i)
    texts.push_back("Item number " + std::to_string(i));
  for (const auto& t : texts)
    items.push_back(t.c_str());
  ListDevice* list = list_create(40, 40, LIST_W, LIST_H, 0);
  list_set_items(*list, nullptr, items.data(), ITEMS, 0, 200, 201);
  return list;
}

void BM_ListStep1000(benchmark::State& state) {
  if (!start()) {
    state.SkipWithError("no window system");
    return;
  }
  std::vector<std::string> texts;
  std::vector<const char*> items;
  ListDevice* list = thousand_item_list(texts, items);
  int direction = KEY_DOWN;
  for (auto _ : state) {
    if (list_key(*list, direction, LIST_KEY_ARROWS) == 0) {
      direction = direction == KEY_DOWN ? KEY_UP : KEY_DOWN;
      list_key(*list, -1, 0);
      list_key(*list, direction, LIST_KEY_ARROWS);
    }
    list_key(*list, -1, 0); // the key is let go
  }
  list_delete(list);
  stop();
}

// The constant of a step: a selection moving between two shown items,
// nothing scrolled (two items erased, printed and put on the screen).
void BM_ListStepInView(benchmark::State& state) {
  if (!start()) {
    state.SkipWithError("no window system");
    return;
  }
  std::vector<std::string> texts;
  std::vector<const char*> items;
  ListDevice* list = thousand_item_list(texts, items);
  list_select(*list, 10);
  int next = 11;
  for (auto _ : state) {
    list_select(*list, next);
    next = next == 11 ? 10 : 11;
  }
  list_delete(list);
  stop();
}

void BM_memcpy_list_area(benchmark::State& state) {
  std::vector<std::uint8_t> from(W * H, 3), to(W * H);
  for (auto _ : state) {
    for (int y = 0; y < LIST_H; ++y)
      std::memcpy(&to[static_cast<std::size_t>((80 + y) * W + 60)], &from[static_cast<std::size_t>(y * W)],
                  LIST_W);
    benchmark::ClobberMemory();
  }
}

// The constant: a one-pixel rectangle of the window put on the screen.
void BM_redraw_one_pixel(benchmark::State& state) {
  if (!start()) {
    state.SkipWithError("no window system");
    return;
  }
  for (auto _ : state)
    named_win_redraw_rect(60, 100, 60, 100);
  stop();
}

} // namespace

BENCHMARK(BM_EditBoxKeystroke);
BENCHMARK(BM_memcpy_field_area);
BENCHMARK(BM_ListStep1000);
BENCHMARK(BM_ListStepInView);
BENCHMARK(BM_memcpy_list_area);
BENCHMARK(BM_redraw_one_pixel);

int main(int argc, char** argv) {
  return run_benchmarks_on_throwaway_machine(argc, argv, "bench-widgets", box_font());
}
