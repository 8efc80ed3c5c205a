/*
 * Runs installer_main with two tables of its own in place: a front end that writes to standard
 * error and polls a cancel flag instead of the keyboard, and stages whose three screens choose,
 * install and finish from the parsed options. The state of a run lives in the file-wide Run, which
 * unattended_run resets before each run. cancel_requested is set by the console handler and read
 * by input_poll, ask_yes_no and choose, so an interrupt reaches the installer as Escape answered
 * with yes. display_start closes the start-up mutex and ends the process if set_title found the
 * title mutex held; display_stop and the end of the run close the title mutex.
 */
#include "grinstall/unattended.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "foundation/progress_text.h"
#include "installer/drives.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/installing.h"
#include "installer/main.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_format.h"
#include "os/ascii.h"
#include "os/code_page.h"
#include "os/console.h"

namespace {

// The number of characters progress_text is asked to fill for the terminal bar.
constexpr int BAR_WIDTH = 40;
// Without a terminal the bar is written as a line at every step of this
// many per cent, so that a log of the run stays short.
constexpr int LINE_STEP_PERCENT = 10;

// Written from the console handler and the fatal handler: lock-free atomics.
std::atomic<bool> cancel_requested{false};
// True while a terminal bar line has been written without its line feed. Every other writer ends
// that line first, so that no message lands after the bar.
std::atomic<bool> progress_line_open{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// shown_percent -1 means no bar line has been drawn yet. cursor_hidden is only recorded: nothing
// here touches a real console cursor.
struct Run {
  const UnattendedOptions* options = nullptr;
  os::Mutex* startup_mutex = nullptr;
  os::Mutex title_mutex;
  bool second_instance = false;
  bool cancelled = false;
  bool terminal = false;
  bool progress = false;
  int shown_percent = -1;
  bool cursor_hidden = false;
};

Run run;

// --- The front end -------------------------------------------------------

void end_progress_line() {
  if (progress_line_open) {
    std::fputc('\n', stderr);
    progress_line_open = false;
  }
}

void show_message(const BoxPlace&, const char* text) {
  end_progress_line();
  const std::string_view shown(text);
  // A line feed is added only when the text lacks one: "Disk full\n" is written as it is, and
  // "Disk full" gets one.
  std::fprintf(stderr, "%s%s", os::host_text_from_ansi(text).c_str(), shown.ends_with('\n') ? "" : "\n");
}

// Only an interrupt presses Escape, and an interrupt means yes.
bool ask_yes_no(const BoxPlace&, const char* question) {
  end_progress_line();
  // Without an interrupt every question is answered no, so the installer never stops to wait for a
  // reply.
  const bool yes = cancel_requested;
  std::fprintf(stderr, "%s %s\n", question, yes ? "Yes: interrupted." : "No.");
  return yes;
}

void draw_progress(int percent) {
  if (run.terminal) {
    // On a terminal each call rewrites the same line after a carriage return; the line stays open
    // until end_progress_line.
    const ProgressText bar = progress_text(static_cast<std::uint64_t>(percent), 100, BAR_WIDTH);
    std::fprintf(stderr, "\rInstalling %s", bar.data());
    progress_line_open = true;
    return;
  }
  // Without a terminal a line is written only when the tens digit changes: shown 38 and new 45
  // give 3 and 4, so a line is written, while 38 to 39 writes none.
  if (run.shown_percent < 0 || percent / LINE_STEP_PERCENT != run.shown_percent / LINE_STEP_PERCENT) {
    std::fprintf(stderr, "Installing: %3d%%\n", percent);
  }
}

// The two images of the full-screen bar have no meaning here.
bool progress_create(const char*, const char*) {
  // Setting -1 before the first draw forces its line out; setting 0 afterwards stops a later 0
  // from drawing again.
  run.progress = true;
  run.shown_percent = -1;
  draw_progress(0);
  run.shown_percent = 0;
  return true;
}

void progress_set_range(double, double end) {
  if (!run.progress) {
    return;
  }
  // Only the end of the range counts and it is truncated: 0.457 gives 45 and 0.999 gives 99.
  const int percent = static_cast<int>(end * 100.0);
  if (percent != run.shown_percent) {
    draw_progress(percent);
    run.shown_percent = percent;
  }
}

void progress_destroy() {
  run.progress = false;
  end_progress_line();
}

int input_poll() {
  // An interrupt reaches the installer as Escape on every poll from then on; without one, the poll
  // returns -1.
  return cancel_requested ? KEY_ESCAPE : -1;
}

bool cursor_is_hidden() {
  return run.cursor_hidden;
}
void cursor_show() {
  run.cursor_hidden = false;
}
void cursor_hide() {
  run.cursor_hidden = true;
}

// Both system box hooks are null.
constexpr FrontEnd UNATTENDED_FRONT_END{
    .show_message = show_message,
    .ask_yes_no = ask_yes_no,
    .progress_create = progress_create,
    .progress_set_range = progress_set_range,
    .progress_destroy = progress_destroy,
    .input_poll = input_poll,
    .cursor_is_hidden = cursor_is_hidden,
    .cursor_show = cursor_show,
    .cursor_hide = cursor_hide,
    .system_box_begin = nullptr,
    .system_box_end = nullptr,
};

// --- The stages ----------------------------------------------------------

void set_title(const char* program_name) {
  // The title mutex is created at most once per run; calls without a name, after it exists or
  // after a second copy was found change nothing.
  if (program_name == nullptr || run.title_mutex.handle != os::NO_HANDLE || run.second_instance) {
    return;
  }
  // A failed create counts like a name already held elsewhere. The process does not end here but
  // in display_start.
  run.second_instance =
      os::mutex_create(program_name, run.title_mutex) != 0 || run.title_mutex.already_exists;
}

// Where the full-screen installer takes over the display: from here on the
// title mutex alone guards against a second copy.
void display_start() {
  // The start-up mutex is closed before the check, so that when the process exits below it holds
  // neither mutex.
  os::mutex_close(*run.startup_mutex);
  if (run.second_instance) {
    std::fprintf(stderr, "%s\n", strings_get("ErrInitTwice"));
    // Exits with the failed status from inside installer_main; unattended_run does not return.
    std::exit(UNATTENDED_FAILED);
  }
  front_end_install(UNATTENDED_FRONT_END);
}

void display_stop() {
  end_progress_line();
  os::mutex_close(run.title_mutex);
}

void screens_prepare() {
  build_drive_lists();
}

void screens_release() {
  free_drive_lists();
}

// An empty key picks the first type. Keys are compared ignoring ASCII case, so "full" matches
// "FULL"; an unknown key gives -1.
int type_index(std::string_view key) {
  if (key.empty()) {
    return 0;
  }
  for (int i = 0; i < install_type_count; ++i) {
    if (os::ascii_equal_ignoring_case(install_types[static_cast<std::size_t>(i)].key, key)) {
      return i;
    }
  }
  return -1;
}

void list_types() {
  std::fprintf(stderr, "The install types are:\n");
  for (int i = 0; i < install_type_count; ++i) {
    const InstallType& type = install_types[static_cast<std::size_t>(i)];
    std::fprintf(stderr, "  %-10s %s\n", os::host_text_from_ansi(type.key).c_str(),
                 os::host_text_from_ansi(type.full_name).c_str());
  }
}

// The install panel's choice, made from the options: the type, the first
// drive with room for it and the directory text, checked as Next checks
// them.
int choose() {
  if (cancel_requested) {
    run.cancelled = true;
    return SCREEN_QUIT;
  }
  const UnattendedOptions& options = *run.options;
  const int type = type_index(options.type_key);
  if (type < 0) {
    std::fprintf(stderr, "There is no install type \"%s\".\n",
                 os::host_text_from_ansi(options.type_key).c_str());
    list_types();
    return SCREEN_QUIT;
  }
  const char* default_dir = settings_text("Install", "DefaultDirectory");
  // -dir= wins over the disc's DefaultDirectory, which wins over an empty text.
  const std::string_view dir = options.dir ? std::string_view(*options.dir) : default_dir ? default_dir : "";
  // An empty text would mean the root of the drive: never what a script
  // that left its variable unset wants.
  if (dir.empty()) {
    std::fprintf(stderr, "No destination directory was given.\n");
    return SCREEN_QUIT;
  }
  // drive_list_for_type fills drive_rows through the reference before the choice is built.
  int drive_rows = 0;
  drive_list_for_type(type, drive_rows);
  const PanelChoice choice{type, drive_rows, 0, dir};
  // choose_destination makes the check Next makes; a refusal quits the screens.
  return choose_destination(choice) ? SCREEN_GO_ON : SCREEN_QUIT;
}

// The installing screen, without its picture.
int install() {
  const InstallType& type = install_type_current();
  std::fprintf(stderr, "Installing %s into %s\n", os::host_text_from_ansi(type.full_name).c_str(),
               os::host_text_from_ansi(installer.dest_dir).c_str());
  const InstallingResult result = installing_run();
  if (result.outcome == InstallingOutcome::cancelled) {
    run.cancelled = true;
    // not_removed counts what the rollback left behind; 0 means everything was removed.
    if (result.not_removed == 0) {
      std::fprintf(stderr, "Cancelled: what was installed has been removed.\n");
    } else {
      std::fprintf(stderr, "Cancelled: %d of the files and directories installed could not be removed.\n",
                   result.not_removed);
    }
  }
  // installing_screen_result turns the outcome into the screen code the installer expects.
  return installing_screen_result(result);
}

int finish() {
  const char* message = settings_text("AllDone", "Message");
  if (message != nullptr && message[0] != '\0') {
    std::string text(message);
    // convert_line_breaks works in place on the C string; the resize then cuts the string at its
    // first NUL, so a conversion that shortens the text leaves no old bytes in it.
    convert_line_breaks(text.data());
    text.resize(std::char_traits<char>::length(text.c_str()));
    std::fprintf(stderr, "%s\n", os::host_text_from_ansi(text.c_str()).c_str());
  }
  return SCREEN_GO_ON;
}

constexpr InstallerStages UNATTENDED_STAGES{
    .set_title = set_title,
    .shortcuts_start = nullptr,
    .shortcuts_stop = nullptr,
    .display_start = display_start,
    .display_loading = nullptr,
    .screens_prepare = screens_prepare,
    .show_background = nullptr,
    .screens = {choose, install, finish},
    .screens_release = screens_release,
    .display_stop = display_stop,
};

// Both control events mean the user wants the installation to stop.
bool on_console_event(os::ConsoleEvent) {
  unattended_request_cancel();
  return true;
}

// The console handler for the run's length.
struct InterruptHandlers {
  // The previous handler is saved on construction and restored on destruction, so the interrupt
  // handler is in place only around installer_main.
  os::ConsoleHandler previous = os::console_handler_set(on_console_event);
  InterruptHandlers() = default;
  ~InterruptHandlers() { os::console_handler_set(previous); }
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;
};

} // namespace

UnattendedStatus unattended_run(const UnattendedOptions& options, const std::vector<std::string>& args,
                                os::Mutex& startup_mutex) {
  // Every field and the cancel flag are reset, so a second run in the same process starts clean.
  run = Run{};
  run.options = &options;
  run.startup_mutex = &startup_mutex;
  run.terminal = os::console_is_terminal(os::ConsoleStream::error);
  cancel_requested = false;
  front_end_reset_failures();

  std::vector<const char*> argv;
  // Words from -dir= on stay out of installer_main: for {prog, -silent, -dir=\A, B} the count is
  // 2, so only prog and -silent are passed.
  for (std::size_t i = 0; i < options.installer_arg_count && i < args.size(); ++i) {
    argv.push_back(args[i].c_str());
  }

  int refused = 0;
  {
    const InterruptHandlers handlers;
    installer_set_stages(&UNATTENDED_STAGES);
    refused = installer_main(static_cast<int>(argv.size()), argv.data());
    installer_set_stages(nullptr);
  }
  front_end_use_console();
  // This covers a run that ended before display_stop closed the title mutex.
  os::mutex_close(run.title_mutex);

  // The order decides the status. A refusal fails, an interrupt cancels even after a partial
  // install, and a run that never reached install_done otherwise fails, for example after an
  // unknown type.
  if (refused != 0) {
    return UNATTENDED_FAILED;
  }
  if (run.cancelled) {
    return UNATTENDED_CANCELLED;
  }
  if (!installer.install_done) {
    return UNATTENDED_FAILED;
  }
  // Every message shown, also those of the End programs after the window
  // system has gone, reported something that went wrong.
  if (front_end_failures() > 0) {
    std::fprintf(stderr, "Installed into %s, with the errors above.\n",
                 os::host_text_from_ansi(installer.dest_dir).c_str());
    return UNATTENDED_FAILED;
  }
  std::fprintf(stderr, "Installed into %s.\n", os::host_text_from_ansi(installer.dest_dir).c_str());
  return UNATTENDED_COMPLETED;
}

void unattended_request_cancel() {
  cancel_requested = true;
}

void unattended_emergency_stop() {
  // Writes through console_write_raw rather than stdio, because it is called from the fatal
  // handler.
  if (progress_line_open) {
    os::console_write_raw(os::ConsoleStream::error, "\n");
    progress_line_open = false;
  }
}
