// The installer's user interface, as its logic sees it: messages, the
// yes/no question, the progress bar, one pass of the input loop and the
// cursor. The program that hosts the installer installs the front end it
// runs under; until then, and after the window system has gone, the
// console front end serves: messages go to standard error, questions
// through the system message box (os/message_box.h, which answers from the
// run's script or with its default button), the progress bar is not drawn
// and the input loop never has a key.
#pragma once

#include <cstdint>

#include "platform/keyboard.h" // the key codes the installer's logic tests

// Where a box appears and how its text is drawn. `color` is a text colour
// argument (palette index in bits 0-7, drawing flags above); with
// `white_text` the palette index of white takes bits 0-7.
struct BoxPlace {
  int x = 0;
  int y = 0;
  std::uint32_t color = 0;
  bool white_text = false;
};

// The box of install_message: at (150, 200), white text with flags
// 0x2010000.
inline constexpr BoxPlace INSTALL_MESSAGE_PLACE{150, 200, 0x2010000, true};

struct FrontEnd {
  // Shows the text and returns once the user has dismissed it.
  void (*show_message)(const BoxPlace& place, const char* text);
  // Asks a yes/no question; true for yes.
  bool (*ask_yes_no)(const BoxPlace& place, const char* question);
  // The progress bar from its two images; false when it cannot be made.
  bool (*progress_create)(const char* empty_image, const char* full_image);
  // Shows the full image from fraction `start` to `end` of the width.
  void (*progress_set_range)(double start, double end);
  void (*progress_destroy)();
  // One pass of the input loop: -1 for nothing, else a key or button code.
  int (*input_poll)();
  bool (*cursor_is_hidden)();
  void (*cursor_show)();
  void (*cursor_hide)();
  // Called around a system message box, so that a full-screen window can
  // leave the top-most band while the box shows. May be null.
  void (*system_box_begin)();
  void (*system_box_end)();
};

// Installs `front_end` (copied). Entries left null, but for the two
// system-box ones, are served by the console front end.
void front_end_install(const FrontEnd& front_end);
// Back to the console front end.
void front_end_use_console();
const FrontEnd& front_end();

// Shows an installer message through the current front end and counts it:
// every message the installer shows reports something that went wrong.
void front_end_show_message(const BoxPlace& place, const char* text);
// The messages shown since the last front_end_reset_failures, whichever
// front end showed them.
int front_end_failures();
void front_end_reset_failures();

// The installer's message: formats into a 1024-byte buffer, shows the
// cursor if it is hidden, shows the text at INSTALL_MESSAGE_PLACE and hides
// the cursor again if it was hidden. Returns the length of the text shown.
int install_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// install_message for news that is not a failure: shown the same way, not
// counted by front_end_failures.
int install_notice(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A system message box: formats into a 512-byte buffer and shows it with
// no caption and an OK button, outside the full-screen window. Returns the
// length of the text shown.
int sys_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

