/*
 * A recording front end for the installer's tests: free functions write into the single global
 * Console, and RECORDING_FRONT_END bundles them into a FrontEnd. console_reset must run first; it
 * clears the Console and installs that front end. Messages go to standard error and the
 * transcript. Questions are recorded and then asked through os::message_box. A small progress
 * state follows create, range and destroy calls. input_poll plays back the scripted codes.
 */
#include "installer/support_console.h"

#include <cstdio>
#include <deque>
#include <string_view>

#include "installer/front_end.h"
#include "os/message_box.h"

namespace {

struct Console {
  std::deque<int> input;
  std::vector<std::string> transcript;
  ConsoleProgress progress;
  bool cursor_hidden = false;
};

Console console;

void show_message(const BoxPlace&, const char* text) {
  const std::string_view shown(text);
  // Adds a newline only when the text lacks one, so each message ends its own line on standard
  // error.
  std::fprintf(stderr, "%s%s", text, shown.ends_with('\n') ? "" : "\n");
  console.transcript.push_back("message: " + std::string(shown));
}

bool ask_yes_no(const BoxPlace&, const char* question) {
  console.transcript.push_back("question: " + std::string(question));
  // Only ANSWER_YES counts as yes; any other answer, such as the ANSWER_OK a capturing presenter
  // returns, makes this false.
  return os::message_box(question, "", os::BOX_YESNO | os::BOX_ICONQUESTION | os::BOX_DEFBUTTON2) ==
         os::ANSWER_YES;
}

bool progress_create(const char* empty_image, const char* full_image) {
  // With either image missing, the failure is recorded and the progress state is left as it was.
  if (empty_image == nullptr || full_image == nullptr) {
    console.transcript.emplace_back("progress: failed");
    return false;
  }
  // A new bar starts with the range 0..0.
  console.progress = {true, 0.0, 0.0};
  console.transcript.push_back("progress: created " + std::string(empty_image) + " " + full_image);
  return true;
}

void progress_set_range(double start, double end) {
  // Range calls without a bar are ignored.
  if (console.progress.exists) {
    console.progress.start = start;
    console.progress.end = end;
  }
}

void progress_destroy() {
  // Destroying when no bar exists records nothing, so the transcript holds at most one "destroyed"
  // per created bar.
  if (console.progress.exists) {
    console.progress = {};
    console.transcript.emplace_back("progress: destroyed");
  }
}

int input_poll() {
  // When the script is used up, the pass is idle.
  if (console.input.empty()) {
    return -1;
  }
  const int code = console.input.front();
  console.input.pop_front();
  return code;
}

// The cursor entries only flip a flag that tests can read back.
constexpr FrontEnd RECORDING_FRONT_END{
    .show_message = show_message,
    .ask_yes_no = ask_yes_no,
    .progress_create = progress_create,
    .progress_set_range = progress_set_range,
    .progress_destroy = progress_destroy,
    .input_poll = input_poll,
    .cursor_is_hidden = [] { return console.cursor_hidden; },
    .cursor_show = [] { console.cursor_hidden = false; },
    .cursor_hide = [] { console.cursor_hidden = true; },
    .system_box_begin = nullptr,
    .system_box_end = nullptr,
};

} // namespace

void console_reset() {
  // Replaces the whole Console, dropping script, transcript and progress, before the front end is
  // installed again.
  console = Console{};
  front_end_install(RECORDING_FRONT_END);
  front_end_reset_failures();
}

void console_script_input(std::vector<int> codes) {
  console.input.assign(codes.begin(), codes.end());
}

const std::vector<std::string>& console_transcript() {
  return console.transcript;
}

ConsoleProgress console_progress() {
  return console.progress;
}
