// The debug channel: diagnostics are formatted and handed to the current
// sink, or dropped while none is selected (the default). Sinks on offer:
//   "log"     a log file, flushed after every write
//   "screen"  the console (standard output)
//   "mono"    an 80 x 25 character display kept in memory
//   "krt"     the window system's debug window, once that has registered it
#pragma once

#include <cstdint>

// A sink receives one NUL-terminated text; its result is the channel's.
using DbgSink = int (*)(const char* text);

// With a sink: formats into a 260-byte buffer (at most 259 characters reach
// the sink) and returns the sink's result. Without a sink: -1.
int dbg_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text unformatted to the sink; -1 without a sink.
int dbg_write(const char* text);

// Selects a caller's sink (null selects none). Changing the sink closes an
// open log file first.
void dbg_set_sink(DbgSink sink);
// Modes "wt..." and "at..." only; anything else does nothing. Closes an
// open log file, opens `file_name` (a Windows path) and selects the log
// sink. A file that cannot be opened leaves the log sink selected with no
// file, so that writes return -1.
void dbg_use_log(const char* file_name, const char* mode);
void dbg_use_screen();
// Also clears the character display.
void dbg_use_mono();
// DEBUGACTIVE, compared without regard to case with the sink keywords
// ("log" opens "debug.log" with mode "wt"). Unknown values and the sink that
// is already current change nothing.
void dbg_select_from_env();
// Closes an open log file.
void dbg_shutdown();

// The sink of the window system's debug window; "krt" selects it once it is
// registered and nothing before. Null withdraws it (and deselects it).
void dbg_register_window_sink(DbgSink sink);

// The character display: cells of character (low byte) and attribute (high
// byte); a blank cell is a space with attribute 7.
inline constexpr int DBG_MONO_COLUMNS = 80;
inline constexpr int DBG_MONO_ROWS = 25;
inline constexpr std::uint8_t DBG_MONO_ATTRIBUTE = 7;
std::uint16_t dbg_mono_cell(int column, int row);
int dbg_mono_column();
int dbg_mono_row();
