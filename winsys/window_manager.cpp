// The window manager's life and its stack: start and stop of the whole
// window system, the title and its single-instance mutex, and the windows'
// creation, deletion, order and place. Drawing into buffers is in
// window_draw.cpp, putting them on the screen in window_compose.cpp.
#include "winsys/window_manager.h"

#include <cstdlib>
#include <cstring>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/debug.h"
#include "foundation/memory.h"
#include "graphics/bitmap_font.h"
#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "os/message_box.h"
#include "os/mutex.h"
#include "platform/blit.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/startup_mutex.h"
#include "platform/video.h"
#include "winsys/button.h"
#include "winsys/dialog.h"
#include "winsys/pause_window.h"
#include "winsys/rect_list.h"
#include "winsys/window_state.h"

// The one window-manager state that the module's other files and the buttons read. It is reset in
// pieces by win_start and win_stop, not as a whole.
WinState win_state;

namespace {

// win_set_title keeps at most 255 characters and always adds a terminating NUL.
constexpr std::size_t TITLE_SIZE = 256;

// 15-bit defaults of the six system colours.
constexpr std::array<int, WIN_SYSTEM_COLORS> SYSTEM_COLOR_DEFAULTS = {
    (10 << 10) | (10 << 5) | 10, (15 << 10) | (15 << 5) | 15, (8 << 10) | (8 << 5) | 8,
    (20 << 10) | (20 << 5) | 20, (31 << 10) | (31 << 5) | 11, 31 << 10,
};

// Empty until win_set_title succeeds. The platform reads it through the window_title hook when the
// display opens.
char title[TITLE_SIZE] = {};
os::Mutex title_mutex;
// Set when win_set_title cannot create the title mutex or finds it already exists. It makes
// win_start fail, and only win_stop clears it.
bool second_instance = false;
// Keeps win_stop from running twice at once, for example when the exit handler calls it while a
// stop is under way.
bool stopping = false;
// Each atexit handler is registered at most once per process, however many times the system is
// started again.
bool exit_handler_registered = false;
bool debug_exit_registered = false;

// A uniform 15-bit source for the pattern offsets.
unsigned random_state = 12345;
// A linear congruential step that keeps bits 16 to 30 of the state. The result always lies in
// 0..32767.
int random15() {
  random_state = random_state * 1103515245u + 12345u;
  return static_cast<int>((random_state >> 16) & 0x7FFF);
}

// The colour module reads "color.pal" through the archive layer; its open
// flags name the mode as the window system's file functions take them.
void* color_file_open(const char* name, int flags) {
  // The third byte stays NUL. Flag 0x1 takes precedence over 0x10: flags 0x201 give "wb", 0x10
  // gives "a", and 0x100 gives "rt".
  char mode[3] = {};
  mode[0] = (flags & 0x1) != 0 ? 'w' : (flags & 0x10) != 0 ? 'a' : 'r';
  if ((flags & 0x100) != 0)
    mode[1] = 't';
  else if ((flags & 0x200) != 0)
    mode[1] = 'b';
  return afile_open(name, mode);
}
std::size_t color_file_read(void* buffer, std::size_t count, void* file) {
  // The element size is 1, so the result is the number of bytes read.
  return afile_read(buffer, 1, count, static_cast<ArchiveFile*>(file));
}
void color_file_close(void* file) {
  afile_close(static_cast<ArchiveFile*>(file));
}

// The cursor's picture of the windows under it.
void compose_for_cursor(std::uint8_t* buffer, int, int, const Rect& rect) {
  // The width and height arguments are not used, because `rect` alone fixes the size of the
  // picture written into `buffer`.
  win_refresh_screen_rect(rect, buffer);
}

void install_hooks() {
  // From here on the platform calls back into the window manager for input, refreshes, the cursor,
  // the pause window and the title.
  platform_set_hooks(PlatformHooks{
      .process_input = win_process_input,
      .refresh_screen = win_refresh_screen,
      .cursor_install_default = pointer_install_default,
      .cursor_show = pointer_show,
      .cursor_release = pointer_release,
      .pause_window_create = pause_window_create,
      .pause_window_delete = pause_window_delete,
      .window_title = win_title,
  });
  // The cursor gets its picture of what lies under it from the window stack.
  pointer_set_compose(compose_for_cursor);
}

void remove_hooks() {
  // Undone in the reverse order of install_hooks.
  pointer_set_compose(nullptr);
  platform_clear_hooks();
}

// Undoes a start that failed after the display came up.
void undo_start(bool input_started) {
  // Timed messages are not stopped here. A caller that has started them stops them first, as
  // win_start does before its later failures.
  if (input_started)
    input_stop();
  // The pointer is cleared so that win_stop or a later start never frees the same buffer twice.
  lib_free(win_state.composition);
  win_state.composition = nullptr;
  if (win_state.video_shutdown != nullptr)
    win_state.video_shutdown();
  color_stop();
  font_stop();
  remove_hooks();
}

void exit_handler() {
  win_stop();
}

// The window of a caller's id: window 0 is never moved, shown, hidden or
// deleted through these calls.
Window* caller_window(int id) {
  // Window 0 is the screen itself. Filtering it out here keeps it at slot 0 and always present.
  return id == 0 ? nullptr : win_lookup(id);
}

void place_in_slot(Window* window, int slot) {
  // Every change to the stack goes through here, so `stack` and `slot_of` stay inverse to each
  // other.
  win_state.stack[static_cast<std::size_t>(slot)] = window;
  win_state.slot_of[static_cast<std::size_t>(window->id)] = slot;
}

// Recomposes what `old_rect` showed and `new_rect` does not cover.
void recompose_uncovered(const Rect& old_rect, const Rect& new_rect) {
  // The pieces come back as a list that must be released after use.
  RectNode* pieces = rect_subtract(old_rect, new_rect);
  for (RectNode* node = pieces; node != nullptr; node = node->next)
    win_refresh_screen_rect(node->rect, nullptr);
  rect_list_release(pieces);
}

} // namespace

Window* win_lookup(int id) {
  // The range check comes before any index into `slot_of`. Valid ids are 0..WIN_MAX_WINDOWS-1.
  if (!win_state.initialised || id < 0 || id >= WIN_MAX_WINDOWS)
    return nullptr;
  const int slot = win_state.slot_of[static_cast<std::size_t>(id)];
  return slot < 0 ? nullptr : win_state.stack[static_cast<std::size_t>(slot)];
}

int win_screen_width() {
  // The rectangle's edges are inclusive, so a screen from 0 to 639 is 640 pixels wide.
  return screen_rect().right - screen_rect().left + 1;
}
int win_screen_height() {
  return screen_rect().bottom - screen_rect().top + 1;
}

void win_free_window(Window* window) {
  if (window == nullptr)
    return;
  // Buttons are freed first, then the pixel buffer, then the record itself.
  button_free_all(*window);
  lib_free(window->buffer);
  lib_free(window);
}

void win_set_title(const char* text) {
  if (text == nullptr)
    return;
  // The mutex is named by the text, and only the first call creates it. Later calls, once it
  // exists, only replace the stored text.
  if (title_mutex.handle == os::NO_HANDLE) {
    if (os::mutex_create(text, title_mutex) != 0 || title_mutex.already_exists) {
      second_instance = true;
      // The text is not stored, so win_title keeps its earlier value.
      return;
    }
  }
  std::strncpy(title, text, TITLE_SIZE - 1);
  title[TITLE_SIZE - 1] = '\0';
  // The main window takes its name from win_title when the display opens;
  // the device offers no renaming afterwards.
}

const char* win_title() {
  return title;
}

int win_message_box(const char* text) {
  // The result is always 1, whatever the box returns.
  os::message_box(text != nullptr ? text : "", "", os::BOX_ICONERROR);
  return 1;
}

int win_start(WinModeFn set_mode, unsigned init_flags) {
  // The startup mutex is closed on every call, even one that goes on to fail.
  app_startup_mutex_close();
  if (second_instance)
    return WIN_ERR_SECOND_INSTANCE;
  // win_set_title must have succeeded before starting. Without a title mutex, starting fails.
  if (title_mutex.handle == os::NO_HANDLE)
    return WIN_ERR_NO_TITLE;
  if (win_state.initialised)
    return WIN_ERR_ALREADY_STARTED;
  // Every id is marked unused before anything can look one up.
  win_state.slot_of.fill(-1);
  // An archive is opened only when none is current already.
  if (arc_current() < 0 && arc_open(nullptr, nullptr, "") < 0)
    return WIN_ERR_ARCHIVE;
  // The platform calls up through these from the first window it opens.
  install_hooks();
  // On failure only the hooks need undoing, since nothing else has been started yet.
  if (font_start() != 0) {
    remove_hooks();
    return WIN_ERR_FONTS;
  }
  win_state.mode_setter = set_mode;
  win_state.video_shutdown = video_exit;
  // A missing mode setter counts as a failed one (-1).
  const int mode = set_mode != nullptr ? set_mode() : -1;
  // WIN_ERR_SILENT_STOP equals 8, the value a mode setter returns to ask for a silent stop, so the
  // code passes it straight through.
  if (mode == -1 || mode == WIN_ERR_SILENT_STOP) {
    // A mode setter may have opened the display before it gave up.
    video_exit();
    font_stop();
    remove_hooks();
    return mode == -1 ? WIN_ERR_VIDEO : WIN_ERR_SILENT_STOP;
  }
  if ((init_flags & WIN_INIT_BUFFER) != 0) {
    // One byte per screen pixel, computed in size_t so the product cannot overflow int.
    win_state.composition = static_cast<std::uint8_t*>(lib_malloc(
        static_cast<std::size_t>(win_screen_width()) * static_cast<std::size_t>(win_screen_height())));
    if (win_state.composition == nullptr) {
      undo_start(false);
      return WIN_ERR_MEMORY;
    }
  }
  color_set_file_io(ColorFileIo{.open = color_file_open, .read = color_file_read, .close = color_file_close});
  color_set_memory(ColorMemory{.allocate = lib_malloc, .reallocate = lib_realloc, .release = lib_free});
  win_state.double_buffering = false;
  win_state.in_full_refresh = false;
  // The palette starts black. A failed color_start is tolerated and leaves the palette as it is.
  if (color_start() == 0) {
    static constexpr std::uint8_t BLACK[COLOR_PALETTE_BYTES] = {};
    palette_set(BLACK);
  }
  if (!debug_exit_registered) {
    std::atexit(dbg_shutdown);
    debug_exit_registered = true;
  }
  // Only bit 0x200 of the init flags reaches input_start.
  if (input_start(static_cast<int>(init_flags & WIN_INIT_INPUT_FLAG)) != 0) {
    undo_start(true);
    return WIN_ERR_INPUT;
  }
  timed_msg_start();
  // Window 0 gets no buffer of its own. Its pixels come from the background picture in win_state.
  auto* screen = static_cast<Window*>(lib_malloc(sizeof(Window)));
  if (screen == nullptr) {
    timed_msg_stop();
    undo_start(true);
    return WIN_ERR_MEMORY;
  }
  *screen = Window{.id = 0,
                   .flags = 0,
                   .rect = screen_rect(),
                   .width = win_screen_width(),
                   .height = win_screen_height(),
                   .color = 0,
                   .pattern_x = 0,
                   .pattern_y = 0,
                   .buffer = nullptr,
                   .buttons = nullptr,
                   .hover_button = nullptr,
                   .pressed_button = nullptr,
                   .trans_copy = blit_copy_keyed};
  // The system counts as started only once the screen window is in place. Before that, win_lookup
  // and every caller return early.
  win_state.count = 1;
  win_state.initialised = true;
  win_state.system_colors = SYSTEM_COLOR_DEFAULTS;
  place_in_slot(screen, 0);
  win_state.pattern = nullptr;
  win_state.background_color = 0;
  win_state.init_flags = init_flags;
  lib_set_window_system_started(true);
  if (!exit_handler_registered) {
    // Registered after a full start, so an exit without win_stop still shuts the system down.
    std::atexit(exit_handler);
    exit_handler_registered = true;
  }
  return 0;
}

void win_stop() {
  // A re-entered call returns at once and leaves the stop in progress to finish.
  if (stopping)
    return;
  stopping = true;
  if (win_state.initialised) {
    timed_msg_stop();
    // The windows are taken from the top down. `count` shrinks with each one, so the stack never
    // counts a freed window.
    for (int slot = win_state.count - 1; slot >= 0; --slot) {
      Window* window = win_state.stack[static_cast<std::size_t>(slot)];
      win_state.stack[static_cast<std::size_t>(slot)] = nullptr;
      // The id is read before the record is freed.
      win_state.slot_of[static_cast<std::size_t>(window->id)] = -1;
      win_state.count = slot;
      win_free_window(window);
    }
    lib_free(win_state.pattern);
    win_state.pattern = nullptr;
    lib_free(win_state.composition);
    win_state.composition = nullptr;
    win_release_background();
    // Window, pattern and composition memory is released before the display and input are shut
    // down.
    if (win_state.video_shutdown != nullptr)
      win_state.video_shutdown();
    input_stop();
    rect_list_release_pool();
    font_stop();
    color_stop();
    remove_hooks();
    win_state.initialised = false;
    lib_set_window_system_started(false);
  }
  // The title mutex goes also after a start that failed, so that a later
  // title and start begin afresh.
  os::mutex_close(title_mutex);
  // The handle is reset to its default so that the next win_set_title creates a fresh mutex.
  title_mutex = os::Mutex{};
  second_instance = false;
  stopping = false;
}

int win_create(int x, int y, int width, int height, int color, unsigned flags) {
  // Window 0 counts toward WIN_MAX_WINDOWS, so at most 49 windows can be created.
  if (!win_state.initialised || win_state.count >= WIN_MAX_WINDOWS)
    return -1;
  // A size below one pixel would give a buffer the drawing cannot address.
  if (width < 1 || height < 1 || width > win_screen_width() || height > win_screen_height())
    return -1;
  auto* window = static_cast<Window*>(lib_malloc(sizeof(Window)));
  if (window == nullptr)
    return -1;
  auto* buffer = static_cast<std::uint8_t*>(
      lib_malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)));
  if (buffer == nullptr) {
    lib_free(window);
    return -1;
  }
  // This finds the lowest free id from 1 up. With fewer than WIN_MAX_WINDOWS windows live, some id
  // below the limit is always free.
  int id = 1;
  while (win_state.slot_of[static_cast<std::size_t>(id)] >= 0)
    ++id;
  // The flags given to win_start are merged in only on request.
  if ((flags & WIN_USE_DEFAULT_FLAGS) != 0)
    flags |= win_state.init_flags;
  // Only the low 16 bits pick the symbolic colour, so 0x40103 resolves like SYS_3 and keeps its
  // high bits. A bare COLOR_PATTERN with no pattern set falls back to SYS_1.
  const int low = color & 0xFFFF;
  if (color == COLOR_PATTERN && win_state.pattern == nullptr)
    color = win_resolve_color(COLOR_SYS_1);
  else if (low > COLOR_PATTERN && low <= COLOR_SYS_6)
    color = win_resolve_color(color);
  *window = Window{.id = id,
                   .flags = flags | WIN_HIDDEN,
                   .rect = Rect{0, 0, width - 1, height - 1},
                   .width = width,
                   .height = height,
                   .color = color,
                   .pattern_x = random15() & ~1,
                   .pattern_y = random15() & ~1,
                   .buffer = buffer,
                   .buttons = nullptr,
                   .hover_button = nullptr,
                   .pressed_button = nullptr,
                   .trans_copy = blit_copy_keyed};
  // The new window first goes on top of everything, then may be moved down.
  int slot = win_state.count++;
  place_in_slot(window, slot);
  // The fill and the move happen while the window is forced hidden, so neither draws to the
  // screen. The caller's flags are restored only afterwards.
  win_fill_rect(id, 0, 0, width, height, color);
  win_move(id, x, y);
  window->flags = flags;
  if ((flags & WIN_ON_TOP) == 0) {
    // Below the run of always-on-top windows at the top of the stack.
    int below = slot - 1;
    // For example, with [0, A, T1, T2, new] where T1 and T2 are on top, `below` stops at 1 (A). T1
    // and T2 shift up one slot each, and the new window lands in slot 2. Slot 0 is never tested.
    while (below >= 1 && (win_state.stack[static_cast<std::size_t>(below)]->flags & WIN_ON_TOP) != 0)
      --below;
    for (int s = slot; s > below + 1; --s)
      place_in_slot(win_state.stack[static_cast<std::size_t>(s - 1)], s);
    place_in_slot(window, below + 1);
  }
  return id;
}

void win_delete(int id) {
  Window* window = caller_window(id);
  if (window == nullptr)
    return;
  const Rect rect = window->rect;
  // Every window above the deleted one moves down one slot.
  const int slot = win_slot(*window);
  win_state.slot_of[static_cast<std::size_t>(id)] = -1;
  for (int s = slot; s + 1 < win_state.count; ++s)
    place_in_slot(win_state.stack[static_cast<std::size_t>(s + 1)], s);
  --win_state.count;
  win_state.stack[static_cast<std::size_t>(win_state.count)] = nullptr;
  win_free_window(window);
  // Refreshed after the free, so whatever lay beneath the old rectangle shows through.
  win_refresh_screen_rect(rect, nullptr);
}

void win_show(int id) {
  Window* window = caller_window(id);
  if (window == nullptr)
    return;
  const bool was_hidden = (window->flags & WIN_HIDDEN) != 0;
  window->flags &= ~WIN_HIDDEN;
  int slot = win_slot(*window);
  // Already on top, or barred from raising: the window is only drawn, and only if it was hidden.
  if (slot == win_state.count - 1 || (window->flags & WIN_NO_RAISE) != 0) {
    if (was_hidden)
      win_redraw(id);
    return;
  }
  const bool on_top = (window->flags & WIN_ON_TOP) != 0;
  // Moves up past each window above it. A window that is not on top stops below the first on-top
  // window.
  while (slot + 1 < win_state.count) {
    Window* above = win_state.stack[static_cast<std::size_t>(slot + 1)];
    if (!on_top && (above->flags & WIN_ON_TOP) != 0)
      break;
    place_in_slot(above, slot);
    ++slot;
  }
  place_in_slot(window, slot);
  win_redraw(id);
}

void win_hide(int id) {
  Window* window = caller_window(id);
  if (window == nullptr || (window->flags & WIN_HIDDEN) != 0)
    return;
  window->flags |= WIN_HIDDEN;
  // Hiding leaves the window's place in the stack unchanged.
  win_refresh_screen_rect(window->rect, nullptr);
}

void win_redraw(int id) {
  Window* window = win_lookup(id);
  if (window != nullptr)
    win_refresh(*window, window->rect, nullptr);
}

void win_redraw_rect(int id, const Rect& rect) {
  Window* window = win_lookup(id);
  if (window == nullptr)
    return;
  // Only the window's own part can show; cutting the rect to it first also
  // keeps the move to screen coordinates inside the int range.
  Rect inside{};
  // The rectangle is in window coordinates. Anything outside the window is dropped, and a
  // rectangle with no overlap draws nothing.
  if (!rect_overlap(rect, Rect{0, 0, window->width - 1, window->height - 1}, &inside))
    return;
  const Rect on_screen{inside.left + window->rect.left, inside.top + window->rect.top,
                       inside.right + window->rect.left, inside.bottom + window->rect.top};
  win_refresh(*window, on_screen, nullptr);
}

void win_move(int id, int x, int y) {
  Window* window = caller_window(id);
  if (window == nullptr)
    return;
  const Rect& screen = screen_rect();
  const bool align = (window->flags & WIN_ALIGN_X4) != 0;
  // In 64 bits: a position near the int range must not wrap round and
  // escape the edge checks.
  long long left = x < 0 ? 0 : x;
  long long top = y < 0 ? 0 : y;
  if (align)
    left += 2;
  if (left + window->width - 1 > screen.right)
    left = screen.right - window->width + 1;
  if (top + window->height - 1 > screen.bottom)
    top = screen.bottom - window->height + 1;
  x = static_cast<int>(left);
  y = static_cast<int>(top);
  if (align)
    x &= ~3;
  const Rect old_rect = window->rect;
  window->rect = Rect{x, y, x + window->width - 1, y + window->height - 1};
  if ((window->flags & WIN_HIDDEN) == 0) {
    win_redraw(id);
    // The part of the old place the window still covers was just drawn.
    recompose_uncovered(old_rect, window->rect);
  }
}

void win_drag_move(int id) {
  Window* window = caller_window(id);
  if (window == nullptr)
    return;
  // The window is raised and drawn before the drag starts.
  win_show(id);
  int last_x = 0;
  int last_y = 0;
  pointer_position(&last_x, &last_y);
  // Until a mouse button is released; a mouse that cannot report one (none,
  // or hidden) or reports no button at all ends the drag at once.
  while ((pointer_buttons() & (MOUSE_LEFT_UP | MOUSE_RIGHT_UP)) == 0) {
    if (pointer_exists() == 0 || pointer_is_hidden() != 0)
      break;
    message_pump();
    pointer_poll();
    background_run();
    // Pumping messages and running background work can delete the window, so it is looked up again
    // on each pass.
    window = win_lookup(id);
    if (window == nullptr)
      return;
    int x = 0;
    int y = 0;
    pointer_position(&x, &y);
    int dx = x - last_x;
    int dy = y - last_y;
    last_x = x;
    last_y = y;
    const Rect& screen = screen_rect();
    // The motion is clamped so the window's rectangle stays within the screen.
    if (dx < screen.left - window->rect.left)
      dx = screen.left - window->rect.left;
    if (dx > screen.right - window->rect.right)
      dx = screen.right - window->rect.right;
    if (dy < screen.top - window->rect.top)
      dy = screen.top - window->rect.top;
    if (dy > screen.bottom - window->rect.bottom)
      dy = screen.bottom - window->rect.bottom;
    if (dx != 0 || dy != 0) {
      const Rect old_rect = window->rect;
      window->rect = Rect{old_rect.left + dx, old_rect.top + dy, old_rect.right + dx, old_rect.bottom + dy};
      win_redraw(id);
      recompose_uncovered(old_rect, window->rect);
    }
    // With none of the low six button bits set, the drag ends.
    if ((pointer_buttons() & 0x3F) == 0)
      break;
  }
  window = win_lookup(id);
  // The drag moves by raw pixel deltas, so an aligned window is snapped to a multiple of 4 once it
  // is released.
  if (window != nullptr && (window->flags & WIN_ALIGN_X4) != 0 && (window->rect.left & 3) != 0)
    win_move(id, window->rect.left, window->rect.top);
}

Window* win_find(int id) {
  return win_lookup(id);
}

std::uint8_t* win_get_buffer(int id) {
  Window* window = win_lookup(id);
  return window != nullptr ? window->buffer : nullptr;
}

int win_get_width(int id) {
  Window* window = win_lookup(id);
  return window != nullptr ? window->width : -1;
}

int win_get_height(int id) {
  Window* window = win_lookup(id);
  return window != nullptr ? window->height : -1;
}

int win_get_rect(int id, Rect* rect) {
  Window* window = win_lookup(id);
  if (window == nullptr || rect == nullptr)
    return -1;
  *rect = window->rect;
  return 0;
}

int win_at_point(int x, int y) {
  if (!win_state.initialised)
    return 0;
  // Searched from front to back, leaving out slot 0. A point over no window gives 0.
  for (int slot = win_state.count - 1; slot >= 1; --slot) {
    const Window* window = win_state.stack[static_cast<std::size_t>(slot)];
    const Rect& r = window->rect;
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
      return window->id;
  }
  return 0;
}

void win_set_background_color(int index) {
  if (!win_state.initialised)
    return;
  // Only the low 8 bits are kept as the palette index.
  win_state.background_color = index & 0xFF;
  win_redraw(0);
}

int win_set_background_pattern(const std::uint8_t* pixels, int width, int height) {
  if (!win_state.initialised)
    return -1;
  std::uint8_t* copy = nullptr;
  // Null pixels, or a size outside 1..0x7FFF, clear the pattern, and the call still returns 0. A
  // failed allocation keeps the old pattern and returns -1.
  if (pixels != nullptr && width > 0 && height > 0 && width <= 0x7FFF && height <= 0x7FFF) {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    copy = static_cast<std::uint8_t*>(lib_malloc(size));
    if (copy == nullptr)
      return -1;
    std::memcpy(copy, pixels, size);
  }
  lib_free(win_state.pattern);
  win_state.pattern = copy;
  win_state.pattern_width = copy != nullptr ? width : 0;
  win_state.pattern_height = copy != nullptr ? height : 0;
  return 0;
}

void win_set_double_buffering(int on) {
  win_state.double_buffering = on != 0;
}

bool win_double_buffered() {
  // Double buffering needs all three: it must be switched on, the composition buffer must exist,
  // and WIN_INIT_BUFFER must have been given at start.
  return win_state.double_buffering && win_state.composition != nullptr &&
         (win_state.init_flags & WIN_INIT_BUFFER) != 0;
}

void win_set_blit_function(int id, WinCopyFn copy) {
  Window* window = win_lookup(id);
  // The copy function applies only to WIN_TRANSPARENT windows. Passing null restores
  // blit_copy_keyed.
  if (window == nullptr || (window->flags & WIN_TRANSPARENT) == 0)
    return;
  window->trans_copy = copy != nullptr ? copy : blit_copy_keyed;
}
