// A slice of an aligned line: the columns a caller names, drawn exactly as
// the whole line would leave them, at the cost of the few characters that
// reach them. The edit box uses it so that a keystroke redraws what changed
// and not the whole field.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/text.h"
#include "platform/blit.h"
#include "winsys/named_state.h"
#include "winsys/named_window.h"
#include "winsys/window_manager.h"

LinePlacement named_win_place_line(long long tw, long long width, int alignment) {
  switch (alignment) {
  case NAMED_ALIGN_RIGHT:
    return {width - tw, std::max(0LL, width - tw), width};
  case NAMED_ALIGN_CENTRE:
    if (tw > width)
      return {-((tw - width) / 2), 0, width};
    return {(width - tw) / 2, (width - tw) / 2, (width - tw) / 2 + tw};
  default:
    return {0, 0, std::min(tw, width)};
  }
}

namespace {

// Reused between calls: a keystroke's slice is small, and allocating it
// every time would cost as much as drawing it.
std::vector<std::uint8_t> scratch;

} // namespace

void named_win_print_aligned_columns(int window, const char* text, int length, int width, int bottom, int x,
                                     int y, int color, int alignment, int first, int last) {
  NamedAlignedLine aligned;
  if (first > last || !named_aligned_line(window, text, length, width, bottom, y, aligned))
    return;
  std::uint8_t* buffer = aligned.buffer;
  std::array<char, NAMED_PRINT_MAX + 1>& line = aligned.text;
  const int n = aligned.length;
  const bool mono = (static_cast<std::uint32_t>(color) & TEXT_MONO) != 0;
  const long long text_width = font_text_width(line.data());
  long long tw = text_width;
  int th = font_line_height();
  if (tw <= 0 || th <= 0)
    return;
  if ((color & NAMED_TEXT_GROW) != 0) {
    ++tw;
    ++th;
  }
  const LinePlacement place = named_win_place_line(tw, width, alignment);
  const long long c0 = std::max<long long>(first, place.shown_first);
  const long long c1 = std::min<long long>(static_cast<long long>(last) + 1, place.shown_end);
  if (c0 >= c1)
    return;
  // The slice in picture columns.
  const long long p0 = c0 - place.origin;
  const long long p1 = c1 - place.origin;

  // The characters to render: from the first one whose pixels can reach p0
  // to the last one starting before p1. No glyph's pixels pass its start by
  // more than the widest cell, plus one column of shadow; glyphs only
  // start where the one before ended, so the characters left out cannot
  // touch the slice.
  //
  // Positions come from the characters' own widths, which add up to the
  // line's: walking back from the end of the line, only the characters
  // from the slice on are measured. Monospaced text is laid out in cells
  // these widths do not describe, and is rendered whole.
  int from = 0;
  int to = n;
  long long from_x = 0;
  long long draw_width = tw;
  if (!mono) {
    const long long reach = static_cast<long long>(font_cell_width()) + 1;
    std::array<char, 2> one{};
    long long pos = text_width;
    from = n;
    from_x = text_width;
    for (int i = n - 1; i >= 0; --i) {
      one[0] = line[static_cast<std::size_t>(i)];
      pos -= font_text_width(one.data()); // where character i starts
      if (pos >= p1)
        to = i;
      if (pos + reach <= p0)
        break;
      from = i;
      from_x = i == 0 ? 0 : pos;
    }
    // The same cut at the right as the whole line; any narrower cannot
    // change what reaches the slice (every character drawn starts before
    // p1 and ends within the reach).
    draw_width = std::min(tw - from_x, p1 - from_x + reach);
  }
  if (draw_width <= 0)
    return;
  line[static_cast<std::size_t>(to)] = '\0';
  // One spare column and row, as for the whole line: a shadow reaches one
  // pixel past the measured text.
  const long long pitch = draw_width + 1;
  const auto size = static_cast<std::size_t>(pitch * (th + 1));
  if (scratch.size() < size)
    scratch.resize(size);
  std::fill_n(scratch.begin(), size, std::uint8_t{0});
  // With no character reaching the slice it stays index 0: an opaque copy
  // still clears it, as the whole line's would.
  if (from < to)
    font_draw_text(scratch.data(), line.data() + from, static_cast<int>(draw_width), static_cast<int>(pitch),
                   static_cast<std::uint32_t>(color));

  // Into the window: columns x + c0 .. x + c1 - 1, rows y .. y + th - 1,
  // each clipped to the buffer.
  const int buffer_width = win_get_width(window);
  const int buffer_height = win_get_height(window);
  const long long left = std::max<long long>(static_cast<long long>(x) + c0, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + c1, buffer_width);
  const long long top = std::max<long long>(y, 0);
  const long long bottom_row = std::min<long long>(static_cast<long long>(y) + th, buffer_height);
  if (left >= right || top >= bottom_row)
    return;
  const long long source_x = left - x - place.origin - from_x;
  const std::uint8_t* source = scratch.data() + (top - y) * pitch + source_x;
  std::uint8_t* target = buffer + top * buffer_width + left;
  const auto columns = static_cast<int>(right - left);
  const auto rows = static_cast<int>(bottom_row - top);
  if ((color & NAMED_TEXT_NO_FILL) != 0)
    blit_copy_keyed(source, columns, rows, static_cast<int>(pitch), target, buffer_width);
  else
    blit_copy(source, columns, rows, static_cast<int>(pitch), target, buffer_width);
}
