// Named windows: the table of 16 entries, the current entry and its save
// stack, the text attributes, start and stop of the window system, and the
// drawing operations on the current window.
#include "winsys/named_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "foundation/archive.h"
#include "foundation/memory.h"
#include "foundation/text_format.h"
#include "foundation/track_memory.h"
#include "graphics/color.h"
#include "graphics/datafile.h"
#include "graphics/text.h"
#include "platform/video.h"
#include "winsys/named_button.h"
#include "winsys/named_region.h"
#include "winsys/named_state.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

// Colour components of 5 bits each, 0 to 31.
struct Rgb {
  int red;
  int green;
  int blue;
};

// Text starts with all three components at full; highlight has red and green at full and no blue.
constexpr Rgb TEXT_RGB_DEFAULT{31, 31, 31};
constexpr Rgb HIGHLIGHT_RGB_DEFAULT{31, 31, 0};

// An entry is in use while its window is 0 or more; free_entry marks it free with -1.
std::array<NamedWindow, NAMED_WIN_COUNT> entries{};
int current = -1;
std::array<int, NAMED_WIN_STACK_SIZE> saved{};
// The stack holds earlier current indices, which may be -1 if nothing was current at the time.
int depth = -1; // index of the top of `saved`, -1 when empty
int screen_width = 0;
int screen_height = 0;
Rgb text_rgb = TEXT_RGB_DEFAULT;
Rgb highlight_rgb = HIGHLIGHT_RGB_DEFAULT;
int text_flags = NAMED_TEXT_FLAGS_DEFAULT;
// Cleared by named_win_stop after the windows are deleted, so on_delete still runs for each of
// them.
NamedWinHooks hooks{};
// Maps a message key to its text; without it, or when it returns null, the key itself is shown.
NamedWinStringsFn strings = nullptr;
NamedWinExitFn exit_fn = nullptr;

// Sets unit scale so that named_scale returns values unchanged until the factors are changed.
void free_entry(NamedWindow& entry) {
  entry = NamedWindow{};
  entry.window = -1;
  entry.scale_x = 1.0f;
  entry.scale_y = 1.0f;
}

bool in_use(int index) {
  return index >= 0 && index < NAMED_WIN_COUNT && entries[static_cast<std::size_t>(index)].window >= 0;
}

// A float component 0.0..1.0 as a 5-bit one; values outside are held to
// the range, so the colour always names a cell of the colour table.
int component(float value) {
  // 0.5 gives 15.5, truncated to 15; 1.2 gives 31; -0.1 and NaN give 0.
  const float scaled = value * 31.0f;
  if (!(scaled > 0.0f)) // also NaN
    return 0;
  return scaled >= 31.0f ? 31 : static_cast<int>(scaled);
}

// Red goes in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, so (31, 31, 0) gives 31744 + 992
// = 32736.
int rgb15(const Rgb& rgb) {
  return (rgb.red << 10) | (rgb.green << 5) | rgb.blue;
}

int nearest_index(float red, float green, float blue) {
  return color_rgb_to_index(rgb15(Rgb{component(red), component(green), component(blue)}));
}

const char* message_text(const char* key) {
  const char* text = strings != nullptr ? strings(key) : nullptr;
  return text != nullptr ? text : key;
}

// The start-up message for a win_start result, or false for none.
bool start_message(int code, int mode, std::span<char> out) {
  switch (code) {
  case WIN_ERR_VIDEO: {
    int width = 0, height = 0;
    video_mode_size(mode, width, height);
    format_checked(out, "ii", message_text("ErrInitVideo"), width, height);
    return true;
  }
  case WIN_ERR_MEMORY:
    copy_bounded(out, message_text("ErrInitMem"));
    return true;
  case WIN_ERR_FONTS:
    copy_bounded(out, message_text("ErrInitFont"));
    return true;
  case WIN_ERR_ALREADY_STARTED:
    copy_bounded(out, message_text("ErrInitTwice"));
    return true;
  case WIN_ERR_NOT_STARTED:
    copy_bounded(out, message_text("ErrInitInit"));
    return true;
  case WIN_ERR_TOO_LARGE:
    copy_bounded(out, message_text("ErrInitBig"));
    return true;
  case WIN_ERR_SILENT_STOP:
    return false;
  default:
    format_checked(out, "i", message_text("ErrInitUnknown"), code);
    return true;
  }
}

// Copies `rows` x `columns` of `source` (pitch `source_pitch`) into the
// window buffer at (x, y), cut to the buffer; index 0 is skipped when
// `keyed`.
void copy_into(std::uint8_t* buffer, int buffer_width, int buffer_height, int pitch,
               const std::uint8_t* source, int source_pitch, int columns, int rows, int x, int y,
               bool keyed) {
  // The bounds are kept in long long so that x + columns cannot overflow. The right edge never
  // passes the buffer width or the pitch. With x = -5, columns 20 and a buffer 100 wide, skip_x is
  // 5 and 15 columns are copied, starting at source column 5.
  long long left = x, top = y;
  long long right = std::min<long long>(static_cast<long long>(x) + columns, std::min(buffer_width, pitch));
  long long bottom = std::min<long long>(static_cast<long long>(y) + rows, buffer_height);
  const long long skip_x = left < 0 ? -left : 0;
  const long long skip_y = top < 0 ? -top : 0;
  left += skip_x;
  top += skip_y;
  if (left >= right || top >= bottom)
    return;
  const auto w = static_cast<std::size_t>(right - left);
  for (long long row = top; row < bottom; ++row) {
    // Source rows count from y, so rows cut off at the top are skipped along with the columns cut
    // off at the left.
    const std::uint8_t* from = source + (row - y) * source_pitch + skip_x;
    std::uint8_t* to = buffer + row * pitch + left;
    if (!keyed) {
      std::memcpy(to, from, w);
      continue;
    }
    // Keyed copies leave the window pixel wherever the source is 0.
    for (std::size_t i = 0; i < w; ++i)
      if (from[i] != 0)
        to[i] = from[i];
  }
}

// The image's own pitch is its width; the `pitch` argument is the row length used in the window
// buffer.
int blit_into_current(const std::uint8_t* image, int width, int height, int x, int y, int pitch, bool keyed) {
  const NamedWindow* entry = named_win_current();
  if (entry == nullptr || image == nullptr || width <= 0 || height <= 0)
    return 0;
  std::uint8_t* buffer = win_get_buffer(entry->window);
  const int buffer_width = win_get_width(entry->window);
  const int buffer_height = win_get_height(entry->window);
  if (buffer == nullptr)
    return 0;
  // A pitch the buffer cannot hold is taken as the buffer's own.
  if (pitch <= 0 || pitch > buffer_width)
    pitch = buffer_width;
  copy_into(buffer, buffer_width, buffer_height, pitch, image, width, width, height, x, y, keyed);
  return 1;
}

// Appends one line (a copy of [begin, end)) to the growing array.
bool push_line(char**& lines, int& count, const char* begin, const char* end) {
  // On a failed allocation, the array and the lines already in it stay as they were and the new
  // copy is freed.
  const auto length = static_cast<std::size_t>(end - begin);
  auto* line = static_cast<char*>(lib_malloc(length + 1));
  if (line == nullptr)
    return false;
  std::memcpy(line, begin, length);
  line[length] = '\0';
  auto* grown =
      static_cast<char**>(lib_realloc(lines, sizeof(char*) * (static_cast<std::size_t>(count) + 1)));
  if (grown == nullptr) {
    lib_free(line);
    return false;
  }
  lines = grown;
  lines[count++] = line;
  return true;
}

} // namespace

// A size of 0 writes nothing; a null name gives an empty string.
void named_copy_name(char* target, std::size_t size, const char* name) {
  if (size == 0)
    return;
  std::size_t i = 0;
  for (; name != nullptr && i + 1 < size && name[i] != '\0'; ++i)
    target[i] = name[i];
  target[i] = '\0';
}

// Compares at most size - 1 characters. With size 4, stored "abc" and given "ABCdef" match,
// because the loop ends at the cut. Given "ab" fails, since its end meets 'c'.
bool named_name_matches(const char* stored, std::size_t size, const char* given) {
  if (given == nullptr)
    return false;
  for (std::size_t i = 0; i + 1 < size; ++i) {
    const char a = stored[i];
    const char b = given[i];
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a) != lower(b))
      return false;
    if (a == '\0')
      return true;
  }
  // Both ran to the cut.
  return true;
}

// A factor of exactly 1 returns the value as it is. Otherwise the product is taken in double and
// truncated: -7 by 0.5 gives -3. Results below -2147483647, and NaN, become -2147483647.
int named_scale(int value, float factor) {
  if (factor == 1.0f)
    return value;
  const double scaled = std::trunc(static_cast<double>(value) * factor);
  if (!(scaled >= -2147483647.0))
    return -2147483647;
  return scaled > 2147483647.0 ? 2147483647 : static_cast<int>(scaled);
}

// Free entries hold -1, so a negative id would match them; it is rejected first.
NamedWindow* named_win_entry_of_window(int window) {
  if (window < 0)
    return nullptr;
  for (NamedWindow& entry : entries)
    if (entry.window == window)
      return &entry;
  return nullptr;
}

void named_win_set_hooks(const NamedWinHooks& new_hooks) {
  hooks = new_hooks;
}

void named_win_set_strings(NamedWinStringsFn source) {
  strings = source;
}

void named_win_set_exit(NamedWinExitFn function) {
  exit_fn = function;
}

// All layer state goes back to its start values before win_start. On failure, a message box is
// shown and the exit function is called with 1.
int named_win_start(int mode, unsigned init_flags) {
  text_rgb = TEXT_RGB_DEFAULT;
  highlight_rgb = HIGHLIGHT_RGB_DEFAULT;
  text_flags = NAMED_TEXT_FLAGS_DEFAULT;
  video_mode_size(mode, screen_width, screen_height);
  for (NamedWindow& entry : entries)
    free_entry(entry);
  current = -1;
  depth = -1;
  named_region_reset();
  // Installed before win_start, so the window system's own allocations go through the tracking
  // allocator.
  lib_set_memory(track_map_allocate, track_map_reallocate, track_map_free);
  const int code = win_start(video_mode(mode), init_flags);
  if (code == 0) {
    // Selects font 3 for modes 0 and 3 and font 0 for all others.
    font_select(mode == 0 || mode == 3 ? 3 : 0);
    return 1;
  }
  std::array<char, NAMED_START_MESSAGE_SIZE> message{};
  if (start_message(code, mode, message))
    win_message_box(message.data());
  (exit_fn != nullptr ? exit_fn : std::exit)(1);
  return 0; // only when the exit function returned (tests)
}

// Deletes each window by name, which runs the delete hook and frees its buttons and regions; the
// archives are closed and the window system stopped last.
void named_win_stop() {
  for (NamedWindow& entry : entries)
    if (entry.window >= 0)
      named_win_delete(entry.name);
  current = -1;
  depth = -1;
  hooks = NamedWinHooks{};
  named_region_reset();
  arc_close_all();
  win_stop();
}

// A window with the same name is deleted and its slot reused; otherwise the first free slot is
// taken, and -1 is returned when all entries are in use. A null name matches nothing, so it always
// takes a free slot.
int named_win_create(const char* name, int x, int y, int width, int height, int color, unsigned flags) {
  int index = -1;
  int first_free = -1;
  for (int i = 0; i < NAMED_WIN_COUNT; ++i) {
    NamedWindow& entry = entries[static_cast<std::size_t>(i)];
    if (entry.window < 0) {
      if (first_free < 0)
        first_free = i;
    } else if (named_name_matches(entry.name, sizeof entry.name, name)) {
      named_win_delete(entry.name);
      index = i;
      break;
    }
  }
  if (index < 0)
    index = first_free;
  if (index < 0)
    return -1;
  NamedWindow& entry = entries[static_cast<std::size_t>(index)];
  free_entry(entry);
  named_copy_name(entry.name, sizeof entry.name, name);
  entry.width = width;
  entry.height = height;
  flags |= NAMED_WIN_ADDED_FLAGS;
  // The hook runs before win_create, while the entry's window is still -1.
  if (hooks.on_create != nullptr)
    hooks.on_create(index);
  entry.window = win_create(x, y, width, height, color, flags);
  entry.color = color;
  entry.flags = flags;
  return index;
}

int named_win_delete(const char* name) {
  int index = -1;
  // The current window is checked first; otherwise the first matching entry in table order is
  // chosen.
  if (in_use(current) &&
      named_name_matches(entries[static_cast<std::size_t>(current)].name, NAMED_WIN_NAME_SIZE, name)) {
    index = current;
  } else {
    for (int i = 0; i < NAMED_WIN_COUNT && index < 0; ++i)
      if (in_use(i) &&
          named_name_matches(entries[static_cast<std::size_t>(i)].name, NAMED_WIN_NAME_SIZE, name))
        index = i;
  }
  if (index < 0)
    return 0;
  NamedWindow& entry = entries[static_cast<std::size_t>(index)];
  // The order is: hook, widget removal, window deletion, then buttons and regions, then the entry
  // is cleared.
  if (hooks.on_delete != nullptr)
    hooks.on_delete(index);
  widget_remove_window(entry.window);
  // The window takes its Buttons with it; the pictures they showed belong
  // to the named buttons and go after them.
  win_delete(entry.window);
  named_button_free_all(entry);
  named_region_free_all(entry);
  free_entry(entry);
  return 1;
}

int named_win_select(const char* name) {
  int index = -1;
  if (in_use(current) &&
      named_name_matches(entries[static_cast<std::size_t>(current)].name, NAMED_WIN_NAME_SIZE, name)) {
    index = current;
  } else {
    for (int i = 0; i < NAMED_WIN_COUNT && index < 0; ++i)
      if (in_use(i) &&
          named_name_matches(entries[static_cast<std::size_t>(i)].name, NAMED_WIN_NAME_SIZE, name))
        index = i;
  }
  if (index < 0)
    return -1;
  named_win_select_index(index);
  return index;
}

// The on_select hook runs even when the index is already current.
int named_win_select_index(int index) {
  if (!in_use(index))
    return 0;
  current = index;
  if (hooks.on_select != nullptr)
    hooks.on_select(index);
  return 1;
}

int named_win_exists(const char* name) {
  for (int i = 0; i < NAMED_WIN_COUNT; ++i)
    if (in_use(i) && named_name_matches(entries[static_cast<std::size_t>(i)].name, NAMED_WIN_NAME_SIZE, name))
      return 1;
  return 0;
}

// A full stack returns -1 before anything is selected.
int named_win_push(const char* name) {
  if (depth + 1 >= NAMED_WIN_STACK_SIZE)
    return -1;
  const int previous = current;
  const int index = named_win_select(name);
  if (index < 0)
    return -1;
  // A window saved before moves to the top instead of being held twice.
  int kept = 0;
  // Removes earlier copies of previous and pushes it on top. With saved [2,5,3] and previous 5,
  // the result is [2,3,5]; with saved [2,3] and previous 5, it becomes [2,3,5].
  for (int i = 0; i <= depth; ++i)
    if (saved[static_cast<std::size_t>(i)] != previous)
      saved[static_cast<std::size_t>(kept++)] = saved[static_cast<std::size_t>(i)];
  depth = kept;
  saved[static_cast<std::size_t>(depth)] = previous;
  return index;
}

int named_win_pop() {
  if (depth < 0)
    return -1;
  // The top entry is removed even when its window has been deleted since; the call then returns -1
  // without selecting anything.
  const int index = saved[static_cast<std::size_t>(depth--)];
  if (!in_use(index))
    return -1;
  return named_win_select(entries[static_cast<std::size_t>(index)].name);
}

int named_win_current_index() {
  return current;
}

int named_win_current_id() {
  return in_use(current) ? entries[static_cast<std::size_t>(current)].window : -1;
}

int named_win_id_of(int index) {
  return in_use(index) ? entries[static_cast<std::size_t>(index)].window : -1;
}

// Returns free entries too; callers check the window field.
NamedWindow* named_win_entry(int index) {
  if (index < 0 || index >= NAMED_WIN_COUNT)
    return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

NamedWindow* named_win_current() {
  return in_use(current) ? &entries[static_cast<std::size_t>(current)] : nullptr;
}

int named_win_show() {
  const int id = named_win_current_id();
  if (id < 0)
    return 0;
  win_show(id);
  return 1;
}

int named_win_hide() {
  const int id = named_win_current_id();
  if (id < 0)
    return 0;
  win_hide(id);
  return 1;
}

int named_win_redraw() {
  const int id = named_win_current_id();
  if (id < 0)
    return 0;
  win_redraw(id);
  return 1;
}

int named_win_redraw_rect(int ulx, int uly, int lrx, int lry) {
  const int id = named_win_current_id();
  if (id >= 0)
    win_redraw_rect(id, Rect{ulx, uly, lrx, lry});
  // Returns 1 even when there is no current window.
  return 1;
}

std::uint8_t* named_win_get_buffer() {
  const int id = named_win_current_id();
  return id >= 0 ? win_get_buffer(id) : nullptr;
}

int named_win_get_rect(Rect& rect) {
  const int id = named_win_current_id();
  if (id < 0)
    return 0;
  // win_get_rect reports success with 0.
  return win_get_rect(id, &rect) == 0 ? 1 : 0;
}

// The width given at creation, not the window's pixel width.
int named_win_width() {
  const NamedWindow* entry = named_win_current();
  return entry != nullptr ? entry->width : 0;
}

int named_win_height() {
  const NamedWindow* entry = named_win_current();
  return entry != nullptr ? entry->height : 0;
}

int named_win_screen_width() {
  return screen_width;
}

int named_win_screen_height() {
  return screen_height;
}

int named_win_get_font() {
  return font_current();
}

void named_win_set_font(int font) {
  font_select(font);
}

void named_win_set_text_rgb(float red, float green, float blue) {
  text_rgb = Rgb{component(red), component(green), component(blue)};
}

void named_win_set_highlight_rgb(float red, float green, float blue) {
  highlight_rgb = Rgb{component(red), component(green), component(blue)};
}

// The index is looked up on each call rather than stored.
int named_win_text_color() {
  return color_rgb_to_index(rgb15(text_rgb));
}

int named_win_highlight_color() {
  return color_rgb_to_index(rgb15(highlight_rgb));
}

int named_win_get_text_flags() {
  return text_flags;
}

void named_win_set_text_flags(int flags) {
  text_flags = flags;
}

// The highlight colour is left as it is.
void named_win_reset_text() {
  text_rgb = TEXT_RGB_DEFAULT;
  text_flags = NAMED_TEXT_FLAGS_DEFAULT;
}

void named_win_goto(int x, int y) {
  NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return;
  // The position is stored in window pixels and used by named_win_print.
  entry->text_x = named_scale(x, entry->scale_x);
  entry->text_y = named_scale(y, entry->scale_y);
}

int named_win_print(const char* text) {
  const NamedWindow* entry = named_win_current();
  if (entry == nullptr || text == nullptr)
    return 0;
  // A width of 0 is passed, and the colour is the text colour index combined with the text flags.
  win_print_text(entry->window, text, 0, entry->text_x, entry->text_y, named_win_text_color() | text_flags);
  return 1;
}

int named_win_print_at(const char* text, int width, int x, int y, int color) {
  const NamedWindow* entry = named_win_current();
  if (entry == nullptr || text == nullptr)
    return 0;
  win_print_text(entry->window, text, named_scale(width, entry->scale_x), named_scale(x, entry->scale_x),
                 named_scale(y, entry->scale_y), color);
  return 1;
}

bool named_aligned_line(int window, const char* text, int length, int width, int bottom, int y,
                        NamedAlignedLine& line) {
  line.buffer = win_get_buffer(window);
  if (line.buffer == nullptr || text == nullptr || width <= 0)
    return false;
  // Fails when a full line at y would end below bottom; the sum is taken in long long so it cannot
  // overflow.
  if (static_cast<long long>(font_line_height()) + y > bottom)
    return false;
  // The text array has one more element than NAMED_PRINT_MAX and starts zeroed, so the copied
  // characters always stay terminated.
  const int limit = std::clamp(length, 0, NAMED_PRINT_MAX);
  line.length = 0;
  while (line.length < limit && text[line.length] != '\0') {
    line.text[static_cast<std::size_t>(line.length)] = text[line.length];
    ++line.length;
  }
  return true;
}

void named_win_print_aligned(int window, const char* text, int length, int width, int bottom, int x, int y,
                             int color, int alignment) {
  NamedAlignedLine line;
  if (!named_aligned_line(window, text, length, width, bottom, y, line))
    return;
  std::uint8_t* buffer = line.buffer;
  int tw = font_text_width(line.text.data());
  int th = font_line_height();
  if (tw <= 0 || th <= 0)
    return;
  if ((color & NAMED_TEXT_GROW) != 0) {
    ++tw;
    ++th;
  }
  // One spare column and row: a font's shadow may reach one pixel past the
  // measured text, and must land in the scratch picture, not past it.
  const int pitch = tw + 1;
  const std::size_t size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(th + 1);
  auto* picture = static_cast<std::uint8_t*>(lib_malloc(size));
  if (picture == nullptr)
    return;
  // Zeroed so that, with NAMED_TEXT_NO_FILL, the unpainted pixels are skipped by the keyed copy.
  std::memset(picture, 0, size);
  font_draw_text(picture, line.text.data(), tw, pitch, static_cast<std::uint32_t>(color));
  int from = 0;
  // When the text is wider than the field, `from` picks the visible slice. With tw 50 and width
  // 30, right alignment starts at 20 and centre at 10. With tw 20, right alignment moves x by 10
  // and centre by 5.
  int columns = std::min(tw, width);
  long long at_x = x;
  switch (alignment) {
  case NAMED_ALIGN_RIGHT:
    if (tw > width)
      from = tw - width;
    else
      at_x += width - tw;
    break;
  case NAMED_ALIGN_CENTRE:
    if (tw > width)
      from = (tw - width) / 2;
    else
      at_x += (width - tw) / 2;
    break;
  default:
    // Left, and any other value: from the left, never past the picture.
    break;
  }
  const int buffer_width = win_get_width(window);
  const int buffer_height = win_get_height(window);
  // Rows are cut to the part of the window below y, and copy_into cuts them further.
  const int rows = static_cast<int>(std::min<long long>(th, static_cast<long long>(buffer_height) - y));
  // Testing at_x before the cast keeps it inside the int range; NAMED_TEXT_NO_FILL makes the copy
  // keyed.
  if (rows > 0 && at_x <= buffer_width)
    copy_into(buffer, buffer_width, buffer_height, buffer_width, picture + from, pitch, columns, rows,
              static_cast<int>(at_x), y, (color & NAMED_TEXT_NO_FILL) != 0);
  lib_free(picture);
}

// Wraps greedily. start_width counts only toward the first line, and each character after a line's
// first adds the letter gap. With width 10, every glyph 3 wide and a gap of 1, "ab cd" reaches 11
// at the space, breaks there and gives "ab" and "cd". The caller frees the lines with
// named_win_free_lines.
int named_win_wrap(const char* text, int width, int start_width, char*** lines_out) {
  char** lines = nullptr;
  int count = 0;
  *lines_out = nullptr;
  if (text == nullptr)
    return 0;
  const long long gap = font_letter_gap();
  const char* start = text;
  long long running = start_width;
  const char* p = start;
  while (*p != '\0') {
    const char* next = nullptr; // where the following line starts
    const char* end = nullptr;  // where this line ends
    if (*p == '\n') {
      end = p;
      next = p + 1;
    } else {
      running += font_glyph_width(*p) + (p > start ? gap : 0);
      if (running > width) {
        // [start, p) fits; break at the last space after the line's first
        // character, else right before the character that did not fit (but
        // never with nothing on the line).
        const char* space = p;
        while (space > start && *space != ' ')
          --space;
        if (space > start) {
          end = space;
          next = space + 1;
        } else {
          // A first character too wide on its own still forms a line, so the loop always moves
          // forward.
          end = p > start ? p : p + 1;
          next = end;
        }
      }
    }
    if (end == nullptr) {
      ++p;
      continue;
    }
    // On allocation failure, the lines made so far are returned, and the final push below is
    // skipped because p is not at the end.
    if (!push_line(lines, count, start, end))
      break;
    while (*next == ' ')
      ++next;
    start = next;
    p = next;
    running = 0;
  }
  // Text ending in '\n' gives no empty last line.
  if (*start != '\0' && *p == '\0')
    push_line(lines, count, start, p);
  *lines_out = lines;
  return count;
}

void named_win_free_lines(char** lines, int count) {
  if (lines == nullptr)
    return;
  for (int i = 0; i < count; ++i)
    lib_free(lines[i]);
  lib_free(lines);
}

// Each line is placed at y plus its index times the line height; a line whose bottom passes y +
// height is dropped by named_win_print_aligned. The count returned includes lines that were not
// drawn.
int named_win_print_wrapped(int window, const char* text, int width, int height, int x, int y, int color,
                            int alignment) {
  char** lines = nullptr;
  const int count = named_win_wrap(text, width, 0, &lines);
  const long long line_height = font_line_height();
  const long long bottom = std::clamp<long long>(static_cast<long long>(y) + height, -2147483647, 2147483647);
  for (int i = 0; i < count; ++i) {
    const long long at = static_cast<long long>(y) + i * line_height;
    if (at > bottom)
      break;
    named_win_print_aligned(window, lines[i], NAMED_PRINT_MAX, width, static_cast<int>(bottom), x,
                            static_cast<int>(at), color, alignment);
  }
  named_win_free_lines(lines, count);
  return count;
}

// Builds the wrapped lines only to count them, then frees them.
int named_win_count_lines(const char* text, int width, int start_width) {
  char** lines = nullptr;
  const int count = named_win_wrap(text, width, start_width, &lines);
  named_win_free_lines(lines, count);
  return count;
}

int named_win_fill_rgb(float red, float green, float blue) {
  const NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  win_fill_rect(entry->window, 0, 0, win_get_width(entry->window), win_get_height(entry->window),
                nearest_index(red, green, blue));
  return 1;
}

int named_win_fill_rect_rgb(int x, int y, int width, int height, float red, float green, float blue) {
  const NamedWindow* entry = named_win_current();
  if (entry == nullptr)
    return 0;
  win_fill_rect(entry->window, named_scale(x, entry->scale_x), named_scale(y, entry->scale_y),
                named_scale(width, entry->scale_x), named_scale(height, entry->scale_y),
                nearest_index(red, green, blue));
  return 1;
}

int named_win_show_picture(const char* name, const std::uint8_t* reserve) {
  if (named_win_current() == nullptr)
    return 0;
  // While the picture is drawn the screen shows only the reserved colours;
  // the rest of the palette is black until the picture is in place.
  std::array<std::uint8_t, COLOR_PALETTE_BYTES> dark{};
  const std::uint8_t* now = palette_get_current();
  // With a null reserve, or no current palette, every colour is black while the picture is drawn.
  if (reserve != nullptr && now != nullptr)
    for (std::size_t i = 0; i < 256; ++i)
      if (reserve[i] != 0)
        std::copy_n(now + 3 * i, 3, dark.begin() + static_cast<std::ptrdiff_t>(3 * i));
  int width = 0, height = 0;
  std::uint8_t* pixels = image_load(name, &width, &height);
  if (pixels == nullptr)
    return 0;
  std::array<std::uint8_t, COLOR_PALETTE_BYTES> picture_palette{};
  std::copy_n(image_palette(), COLOR_PALETTE_BYTES, picture_palette.begin());
  // Builds the colour table from the picture's palette and the reserve, then remaps the pixels
  // through it.
  color_build_table(picture_palette.data(), reserve);
  image_remap(pixels, static_cast<long>(width) * height, picture_palette.data());
  palette_set(dark.data());
  named_win_show_image(pixels, width, height);
  named_win_redraw();
  // The window is redrawn under the dark palette, and then the full palette is set again.
  palette_set(color_palette);
  track_free(pixels, "named_window", __LINE__);
  return 1;
}

int named_win_show_image(const std::uint8_t* image, int width, int height) {
  const NamedWindow* entry = named_win_current();
  if (entry == nullptr || image == nullptr || width <= 0 || height <= 0)
    return 0;
  // The hook runs before the buffer is checked, so it is called even when nothing is drawn.
  if (hooks.on_show != nullptr)
    hooks.on_show(current);
  std::uint8_t* buffer = win_get_buffer(entry->window);
  const int target_width = win_get_width(entry->window);
  const int target_height = win_get_height(entry->window);
  if (buffer == nullptr || target_width <= 0 || target_height <= 0)
    return 0;
  // Same size: one straight copy.
  if (width == target_width && height == target_height) {
    std::memcpy(buffer, image, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return 1;
  }
  // Nearest pixel with 16.16 steps.
  const long long step_x = (static_cast<long long>(width) << 16) / target_width;
  const long long step_y = (static_cast<long long>(height) << 16) / target_height;
  for (int row = 0; row < target_height; ++row) {
    const long long source_row = std::min<long long>((row * step_y) >> 16, height - 1);
    const std::uint8_t* from = image + source_row * width;
    std::uint8_t* to = buffer + static_cast<std::ptrdiff_t>(row) * target_width;
    for (int column = 0; column < target_width; ++column)
      to[column] = from[std::min<long long>((column * step_x) >> 16, width - 1)];
  }
  return 1;
}

int named_win_blit(const std::uint8_t* image, int width, int height, int x, int y, int pitch) {
  return blit_into_current(image, width, height, x, y, pitch, false);
}

// Like named_win_blit, except that source pixels of 0 leave the window unchanged.
int named_win_blit_trans(const std::uint8_t* image, int width, int height, int x, int y, int pitch) {
  return blit_into_current(image, width, height, x, y, pitch, true);
}
