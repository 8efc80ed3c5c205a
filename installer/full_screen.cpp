/*
 * Supplies the full-screen installer's two tables. The first is a front end that routes messages,
 * yes/no questions, the named progress bar, input polling and the cursor to the window system. The
 * second holds the stage functions that start the display, show the loading text, prepare and
 * release the screen resources, and stop. screens_prepare sets two shared flags and
 * screens_release clears them, so only what was started is shut down. display_start installs the
 * window front end and display_stop hands messages back to the console, so the window front end is
 * used only between them.
 */
#include "installer/full_screen.h"

#include <algorithm>
#include <string>

#include "foundation/debug.h"
#include "graphics/color.h"
#include "graphics/fontmgr.h"
#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "installer/drives.h"
#include "installer/screens.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "winsys/dialog.h"
#include "winsys/named_window.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

constexpr const char* MODULE = "full_screen.cpp";
constexpr const char* PROGRESS_BAR = "Progress";
constexpr int WHITE_RGB15 = 0x7FFF;
constexpr int BLACK_RGB15 = 0;

bool fonts_loaded = false;
bool widgets_started = false;

// --- The front end ---------------------------------------------------------

int box_color(const BoxPlace& place) {
  // With white_text, the low 16 bits are replaced by the palette index of white and the bits above
  // them are kept; otherwise the place's colour passes through unchanged.
  const std::uint32_t color =
      place.white_text
          ? (place.color & ~0xFFFFu) | static_cast<std::uint32_t>(color_rgb_to_index(WHITE_RGB15))
          : place.color;
  return static_cast<int>(color);
}

// The boxes show one line: a line break in a message becomes a blank (a
// final one is dropped), so that the words on either side stay apart.
std::string one_line(const char* text) {
  std::string line(text != nullptr ? text : "");
  // Trailing breaks are removed before the inner ones become blanks. So "Disk full" followed by
  // two breaks gives "Disk full", and "a", a break, "b" gives "a b".
  while (line.ends_with('\n')) {
    line.pop_back();
  }
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

void show_message(const BoxPlace& place, const char* text) {
  msg_box(one_line(text).c_str(), place.x, place.y, box_color(place));
}

bool ask_yes_no(const BoxPlace& place, const char* question) {
  return yes_no_box(one_line(question).c_str(), place.x, place.y, box_color(place)) == 1;
}

// A bar whose pictures cannot be read is drawn as nothing; only a missing
// name fails, as the copy's caller checks for.
bool progress_create(const char* empty_image, const char* full_image) {
  if (empty_image == nullptr || full_image == nullptr) {
    return false;
  }
  status_bar_create(PROGRESS_BAR, named_win_current_id(), full_image, empty_image, -1, -1, MODULE, __LINE__);
  return true;
}

void progress_set_range(double start, double end) {
  status_bar_set_range(PROGRESS_BAR, static_cast<float>(start), static_cast<float>(end), MODULE, __LINE__);
}

void progress_destroy() {
  status_bar_delete(PROGRESS_BAR, MODULE, __LINE__);
}

int input_poll() {
  return input_get();
}

bool cursor_is_hidden() {
  return pointer_is_hidden() != 0;
}

constexpr FrontEnd WINDOW_FRONT_END{
    .show_message = show_message,
    .ask_yes_no = ask_yes_no,
    .progress_create = progress_create,
    .progress_set_range = progress_set_range,
    .progress_destroy = progress_destroy,
    .input_poll = input_poll,
    .cursor_is_hidden = cursor_is_hidden,
    .cursor_show = pointer_show,
    .cursor_hide = pointer_hide,
    .system_box_begin = nullptr,
    .system_box_end = nullptr,
};

// --- The stages ------------------------------------------------------------

void set_title(const char* program_name) {
  win_set_title(program_name);
}

// Ends the process with status 1 after its message when the window system
// cannot start.
void display_start() {
  named_win_set_strings(strings_get);
  named_win_start(FULL_SCREEN_MODE, FULL_SCREEN_INIT_FLAGS);
  // The main window is 640 by 480 and filled with black. It is selected so that the font and all
  // later drawing apply to it.
  named_win_create(MAIN_WINDOW_NAME, 0, 0, 640, 480, color_rgb_to_index(BLACK_RGB15), 0);
  named_win_select(MAIN_WINDOW_NAME);
  const int font = settings_number("Startup", "Font", 0);
  dbg_print("Selecting main text font %d...\n", font);
  named_win_set_font(font);
  // This is done last, once the main window exists for the message and question boxes to draw in.
  front_end_install(WINDOW_FRONT_END);
}

void display_loading() {
  named_win_set_text_flags(NAMED_TEXT_FLAGS_DEFAULT);
  const char* loading = strings_get("Loading2");
  const int width = font_text_width(loading);
  named_win_print_at(loading, width, 0, 0, color_rgb_to_index(WHITE_RGB15) | NAMED_TEXT_NO_FILL);
  // Only the printed text is redrawn: with a width of 120, the rectangle spans columns 0 to 119
  // and one line height of rows.
  named_win_redraw_rect(0, 0, width - 1, font_line_height() - 1);
  pointer_image_load(&settings_config());
  pointer_hide();
}

void screens_prepare() {
  build_drive_lists();
  // aa_font_init reports success as 0. Only then is the font manager registered and, at release,
  // shut down.
  fonts_loaded = aa_font_init() == 0;
  if (fonts_loaded) {
    font_register_manager(&aa_font_manager());
  }
  widget_init();
  widgets_started = true;
}

void show_background(const char* picture) {
  named_win_show_picture(picture, nullptr);
}

void screens_release() {
  free_drive_lists();
  // The flags make a release after a partial prepare skip what was never started, and make a
  // second release skip both.
  if (fonts_loaded) {
    aa_font_exit();
    fonts_loaded = false;
  }
  if (widgets_started) {
    widget_exit();
    widgets_started = false;
  }
  pointer_image_unload();
}

void display_stop() {
  named_win_stop();
  // Any message after the window system stops goes to the console front end.
  front_end_use_console();
}

// shortcuts_start and shortcuts_stop are left null in a full-screen run.
constexpr InstallerStages FULL_SCREEN_STAGES{
    .set_title = set_title,
    .shortcuts_start = nullptr,
    .shortcuts_stop = nullptr,
    .display_start = display_start,
    .display_loading = display_loading,
    .screens_prepare = screens_prepare,
    .show_background = show_background,
    .screens = {screen_install_panel, screen_installing, screen_finished},
    .screens_release = screens_release,
    .display_stop = display_stop,
};

} // namespace

const InstallerStages& full_screen_stages() {
  return FULL_SCREEN_STAGES;
}

const FrontEnd& full_screen_front_end() {
  return WINDOW_FRONT_END;
}
