// The process's console: whether a standard stream is a terminal, the
// console control handler (what Ctrl+C and a request to close do), a write
// that may be called from inside that handler, and the last word of a
// process that is crashing.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

enum class ConsoleStream { output, error };

// GetFileType(GetStdHandle(...)) == FILE_TYPE_CHAR: the stream is a
// terminal, not a file or a pipe.
bool console_is_terminal(ConsoleStream stream);

// The control events a handler receives (CTRL_C_EVENT, CTRL_CLOSE_EVENT).
// On a POSIX host an interrupt (Ctrl+C) is `interrupt`, a request to end the
// process (kill's default) is `close`.
enum class ConsoleEvent { interrupt, close };

// A console control handler: true when it has dealt with the event and the
// process goes on; false lets the event take its default course (the
// process ends). It runs in the middle of whatever the program was doing,
// so it may only set flags and call console_write_raw.
using ConsoleHandler = bool (*)(ConsoleEvent event);

// SetConsoleCtrlHandler: `handler` receives the control events from now on;
// nullptr gives them back their default course. Calls in progress when an
// event arrives go on. Returns the handler that was set before (nullptr for
// the default), so that a caller can put it back.
ConsoleHandler console_handler_set(ConsoleHandler handler);

// Writes `text` to the stream at once, bypassing every buffer; safe inside
// a console control handler or a fatal handler. False when not all of it
// was written.
bool console_write_raw(ConsoleStream stream, std::string_view text);

// What a crashing process does last (an abort, an illegal instruction, a
// bad memory access): the handler runs once, may only call
// console_write_raw and set flags, and then the crash takes its usual
// course (core dump, exit status). nullptr removes the handler.
using FatalHandler = void (*)();
void fatal_handler_set(FatalHandler handler);

} // namespace os
