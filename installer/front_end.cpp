#include "installer/front_end.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "os/code_page.h"
#include "os/message_box.h"

namespace {

bool console_cursor_hidden = false;
int failures = 0;

void console_show_message(const BoxPlace&, const char* text) {
  const std::string_view shown(text);
  // The program's ANSI text, on the terminal in the host's text.
  std::fprintf(stderr, "%s%s", os::host_text_from_ansi(shown).c_str(), shown.ends_with('\n') ? "" : "\n");
}

bool console_ask_yes_no(const BoxPlace&, const char* question) {
  // The default button is No: a run that is not told otherwise goes on.
  return os::message_box(question, "", os::BOX_YESNO | os::BOX_ICONQUESTION | os::BOX_DEFBUTTON2) ==
         os::ANSWER_YES;
}

// A console has no picture to show: the bar exists without being drawn.
bool console_progress_create(const char*, const char*) {
  return true;
}
void console_progress_set_range(double, double) {}
void console_progress_destroy() {}

int console_input_poll() {
  return -1;
}

bool console_cursor_is_hidden() {
  return console_cursor_hidden;
}
void console_cursor_show() {
  console_cursor_hidden = false;
}
void console_cursor_hide() {
  console_cursor_hidden = true;
}

constexpr FrontEnd console_front_end{
    .show_message = console_show_message,
    .ask_yes_no = console_ask_yes_no,
    .progress_create = console_progress_create,
    .progress_set_range = console_progress_set_range,
    .progress_destroy = console_progress_destroy,
    .input_poll = console_input_poll,
    .cursor_is_hidden = console_cursor_is_hidden,
    .cursor_show = console_cursor_show,
    .cursor_hide = console_cursor_hide,
    .system_box_begin = nullptr,
    .system_box_end = nullptr,
};

FrontEnd current = console_front_end;

} // namespace

void front_end_install(const FrontEnd& front_end) {
  // Entries the front end leaves out are served by the console.
  const auto take = [](auto& entry, auto console_entry) {
    if (entry == nullptr) {
      entry = console_entry;
    }
  };
  current = front_end;
  take(current.show_message, console_front_end.show_message);
  take(current.ask_yes_no, console_front_end.ask_yes_no);
  take(current.progress_create, console_front_end.progress_create);
  take(current.progress_set_range, console_front_end.progress_set_range);
  take(current.progress_destroy, console_front_end.progress_destroy);
  take(current.input_poll, console_front_end.input_poll);
  take(current.cursor_is_hidden, console_front_end.cursor_is_hidden);
  take(current.cursor_show, console_front_end.cursor_show);
  take(current.cursor_hide, console_front_end.cursor_hide);
}

void front_end_use_console() {
  current = console_front_end;
}

const FrontEnd& front_end() {
  return current;
}

void front_end_show_message(const BoxPlace& place, const char* text) {
  ++failures;
  current.show_message(place, text);
}

int front_end_failures() {
  return failures;
}

void front_end_reset_failures() {
  failures = 0;
}

namespace {

// Formats into a message buffer, cut to fit; a format error leaves it empty.
template <std::size_t N> void format_into(std::array<char, N>& text, const char* format, va_list args) {
  if (std::vsnprintf(text.data(), text.size(), format, args) < 0) {
    text[0] = '\0';
  }
}

} // namespace

namespace {

// Shows the installer's box with the cursor visible for it; `counted`
// when the text reports a failure.
int show_install_box(const char* text, bool counted) {
  const bool was_hidden = current.cursor_is_hidden();
  if (was_hidden) {
    current.cursor_show();
  }
  if (counted) {
    front_end_show_message(INSTALL_MESSAGE_PLACE, text);
  } else {
    current.show_message(INSTALL_MESSAGE_PLACE, text);
  }
  if (was_hidden) {
    current.cursor_hide();
  }
  return static_cast<int>(std::strlen(text));
}

} // namespace

int install_message(const char* format, ...) {
  std::array<char, 1024> text{};
  va_list args;
  va_start(args, format);
  format_into(text, format, args);
  va_end(args);
  return show_install_box(text.data(), true);
}

int install_notice(const char* format, ...) {
  std::array<char, 1024> text{};
  va_list args;
  va_start(args, format);
  format_into(text, format, args);
  va_end(args);
  return show_install_box(text.data(), false);
}

int sys_message(const char* format, ...) {
  std::array<char, 512> text{};
  va_list args;
  va_start(args, format);
  format_into(text, format, args);
  va_end(args);
  if (current.system_box_begin) {
    current.system_box_begin();
  }
  os::message_box(text.data(), "", os::BOX_OK);
  if (current.system_box_end) {
    current.system_box_end();
  }
  return static_cast<int>(std::strlen(text.data()));
}
