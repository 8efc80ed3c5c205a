/*
 * Formats diagnostic text and hands it to whichever function `current_sink` points at; every
 * selector swaps that one pointer and closes any open log file first, so at most one log file is
 * ever open. The mono sink draws into a fixed 80 x 25 cell array with its own cursor, scrolling up
 * when the cursor passes the last row. The window sink is only remembered here until "krt" or a
 * registration makes it current.
 */
#include "foundation/debug.h"

#include "os/ascii.h"
#include "os/file.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t PRINT_BUFFER_SIZE = 260;
// Character in the low byte, attribute in the high byte; every write in this file uses attribute
// 7, so no in-range cell ever reads 0.
constexpr std::uint16_t BLANK_CELL = ' ' | (DBG_MONO_ATTRIBUTE << 8);

DbgSink current_sink = nullptr;
DbgSink window_sink = nullptr;
os::File* log_file = nullptr;

std::array<std::uint16_t, DBG_MONO_COLUMNS* DBG_MONO_ROWS> mono_cells = [] {
  std::array<std::uint16_t, DBG_MONO_COLUMNS * DBG_MONO_ROWS> cells{};
  cells.fill(BLANK_CELL);
  return cells;
}();
int mono_column = 0;
int mono_row = 0;

void close_log() {
  if (log_file != nullptr) {
    os::file_close(log_file);
    log_file = nullptr;
  }
}

int text_length(const char* text) {
  return static_cast<int>(std::strlen(text));
}

int log_sink(const char* text) {
  if (log_file == nullptr) {
    // A log sink selected without an open file, after a failed open, makes every write fail.
    return -1;
  }
  if (os::file_puts(text, *log_file) != 0 || os::file_flush(*log_file) != 0) {
    return -1;
  }
  return text_length(text);
}

int screen_sink(const char* text) {
  if (std::fputs(text, stdout) < 0) {
    return -1;
  }
  std::fflush(stdout);
  return text_length(text);
}

std::uint16_t& mono_cell_at(int column, int row) {
  return mono_cells[row * DBG_MONO_COLUMNS + column];
}

void mono_clear() {
  mono_cells.fill(BLANK_CELL);
  mono_column = 0;
  mono_row = 0;
}

void mono_next_row() {
  ++mono_row;
  if (mono_row >= DBG_MONO_ROWS) {
    // Scrolls by moving rows 1 to 24 up one row and blanking the last row; the cursor stays on row
    // 24.
    std::copy(mono_cells.begin() + DBG_MONO_COLUMNS, mono_cells.end(), mono_cells.begin());
    std::fill(mono_cells.end() - DBG_MONO_COLUMNS, mono_cells.end(), BLANK_CELL);
    mono_row = DBG_MONO_ROWS - 1;
  }
}

void mono_put(unsigned char character) {
  mono_cell_at(mono_column, mono_row) = static_cast<std::uint16_t>(character | (DBG_MONO_ATTRIBUTE << 8));
  ++mono_column;
  if (mono_column >= DBG_MONO_COLUMNS) {
    mono_column = 0;
    mono_next_row();
  }
}

int mono_sink(const char* text) {
  for (const char* at = text; *at != '\0'; ++at) {
    const auto character = static_cast<unsigned char>(*at);
    switch (character) {
    case '\a':
      std::fputc('\a', stdout);
      std::fflush(stdout);
      break;
    case '\b':
      // Backspace never moves back onto the previous row.
      if (mono_column > 0) {
        --mono_column;
        mono_cell_at(mono_column, mono_row) = BLANK_CELL;
      }
      break;
    case '\t':
      // Tab stops fall on columns 1, 5, 9, ...
      do {
        mono_put(' ');
      } while ((mono_column - 1) % 4 != 0);
      break;
    case '\n':
      mono_column = 0;
      mono_next_row();
      break;
    case '\r':
      mono_column = 0;
      break;
    default:
      mono_put(character);
      break;
    }
  }
  return text_length(text);
}

void select_log_from_env() {
  dbg_use_log("debug.log", "wt");
}

void select_window_from_env() {
  if (window_sink != nullptr) {
    dbg_set_sink(window_sink);
  }
}

struct SinkChoice {
  std::string_view keyword;
  DbgSink sink;
  void (*select)();
};

bool mode_accepted(const char* mode) {
  // Only the first two characters are checked, so "wt+" or "at" followed by anything passes.
  return mode != nullptr && (mode[0] == 'w' || mode[0] == 'a') && mode[1] == 't';
}

} // namespace

int dbg_print(const char* format, ...) {
  if (current_sink == nullptr) {
    return -1;
  }
  char message[PRINT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  // Longer results are cut to 259 characters; the sink still gets a terminated string.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  return current_sink(message);
}

int dbg_write(const char* text) {
  if (current_sink == nullptr || text == nullptr) {
    return -1;
  }
  return current_sink(text);
}

void dbg_set_sink(DbgSink sink) {
  if (sink != current_sink) {
    close_log();
    current_sink = sink;
  }
}

void dbg_use_log(const char* file_name, const char* mode) {
  if (!mode_accepted(mode)) {
    return;
  }
  close_log();
  if (file_name != nullptr) {
    log_file = os::file_open(file_name, mode);
  }
  current_sink = log_sink;
}

void dbg_use_screen() {
  close_log();
  current_sink = screen_sink;
}

void dbg_use_mono() {
  close_log();
  current_sink = mono_sink;
  mono_clear();
}

void dbg_select_from_env() {
  const char* value = std::getenv("DEBUGACTIVE");
  if (value == nullptr) {
    return;
  }
  std::string keyword(value);
  std::transform(keyword.begin(), keyword.end(), keyword.begin(), [](char c) { return os::ascii_lower(c); });

  const std::array<SinkChoice, 4> choices{{
      {.keyword = "mono", .sink = mono_sink, .select = dbg_use_mono},
      {.keyword = "log", .sink = log_sink, .select = select_log_from_env},
      {.keyword = "screen", .sink = screen_sink, .select = dbg_use_screen},
      {.keyword = "krt", .sink = window_sink, .select = select_window_from_env},
  }};
  for (const SinkChoice& choice : choices) {
    if (choice.keyword == keyword) {
      // Skipping the current sink keeps "log" from truncating a log already in use and "mono" from
      // clearing the display. The null test lets "krt" reach `select_window_from_env`, which
      // ignores it until a window sink is registered.
      if (choice.sink == nullptr || choice.sink != current_sink) {
        choice.select();
      }
      return;
    }
  }
}

void dbg_shutdown() {
  close_log();
}

void dbg_register_window_sink(DbgSink sink) {
  // Keeps a selected window sink current under its new value, and a null value deselects it. The
  // null test on `current_sink` stops a first registration from taking over when no sink is
  // selected and no window sink was known.
  if (current_sink != nullptr && current_sink == window_sink) {
    current_sink = sink;
  }
  window_sink = sink;
}

std::uint16_t dbg_mono_cell(int column, int row) {
  if (column < 0 || column >= DBG_MONO_COLUMNS || row < 0 || row >= DBG_MONO_ROWS) {
    // Out-of-range positions give 0.
    return 0;
  }
  return mono_cell_at(column, row);
}

int dbg_mono_column() {
  return mono_column;
}
int dbg_mono_row() {
  return mono_row;
}
