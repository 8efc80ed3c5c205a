#include "installer/macros.h"

#include <array>
#include <cstdio>
#include <vector>

#include "foundation/debug.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_format.h"
#include "os/ascii.h"
#include "os/error.h"
#include "os/path.h"
#include "os/path_join.h"
#include "os/process.h"
#include "os/version.h"

namespace {

constexpr std::string_view os_macro = "%os%";
constexpr std::string_view os_word = "WIN";

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string quoted_if_blank(std::string_view text) {
  if (text.find_first_of(" \t") == std::string_view::npos) {
    return std::string(text);
  }
  return "\"" + std::string(text) + "\"";
}

std::string drive_of(std::string_view path) {
  return std::string(path.substr(0, 2));
}

struct Macro {
  std::string_view name;
  std::string (*value)();
};

const std::array<Macro, 9> macros{{
    {.name = "%srcdir%", .value = [] { return quoted_if_blank(installer.source_dir); }},
    {.name = "%srcdrive%", .value = [] { return drive_of(installer.source_dir); }},
    {.name = "%destdir%", .value = [] { return quoted_if_blank(installer.dest_dir); }},
    {.name = "%destdrive%", .value = [] { return drive_of(installer.dest_dir); }},
    {.name = "%instname%", .value = [] { return quoted_if_blank(install_type_current().full_name); }},
    {.name = "%os%", .value = [] { return std::string(os_word); }},
    {.name = "%instsize%", .value = [] { return std::to_string(install_type_current().size); }},
    {.name = "%insttype%", .value = [] { return std::string(install_type_current().key); }},
    {.name = "%totalmem%", .value = [] { return std::to_string(total_memory_kb()); }},
}};

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) {
      ++i;
    }
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) {
      ++i;
    }
    if (i > start) {
      words.push_back(text.substr(start, i - start));
    }
  }
  return words;
}

bool has_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':';
}

// The directory a program path names, for a path with a backslash. Only a
// drive letter makes it absolute; any other directory, one that starts with
// a backslash included, is joined to the current directory (the source
// directory), so that "\tools\cfg.exe" names the disc's own tools folder
// whether the disc is a drive root or a directory of one.
std::string program_directory(std::string_view current, std::string_view dir_part) {
  if (has_drive(dir_part)) {
    std::string dir(dir_part);
    if (dir.size() == 2 && dir[1] == ':') {
      dir += '\\'; // "C:" alone names the drive's current directory; take its root
    }
    return dir;
  }
  return os::path_join(current, dir_part);
}

void report_spawn_failure(int error_number, const std::string& program) {
  std::array<char, 512> text{};
  format_checked(text, "is", strings_get("ErrSpawn"), error_number, program.c_str());
  std::fputs(text.data(), stdout);
  std::fflush(stdout);
}

} // namespace

int expand_os_macro(std::span<char> destination, std::string_view source) {
  // The text is expanded on the side, so only its final length has to fit.
  std::string text(source);
  for (std::size_t at = text.find(os_macro); at != std::string::npos;
       at = text.find(os_macro, at + os_word.size())) {
    text.replace(at, os_macro.size(), os_word);
  }
  if (text.size() >= destination.size()) {
    copy_bounded(destination, "");
    install_message("Buffer too small, expanding macro '%.*s'!\n", static_cast<int>(source.size()),
                    source.data());
    return 0;
  }
  copy_bounded(destination, text);
  return 1;
}

std::string end_macro_value(std::string_view word) {
  for (const Macro& macro : macros) {
    if (os::ascii_equal_ignoring_case(word, macro.name)) {
      return macro.value();
    }
  }
  return std::string(word);
}

int end_command_build(std::string_view value, EndCommand& out) {
  const std::vector<std::string_view> words = split_words(value);
  if (words.empty()) {
    return 0;
  }
  std::string arguments;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (i > 1) {
      arguments += ' ';
    }
    arguments += end_macro_value(words[i]);
  }
  std::array<char, MACRO_BUFFER_SIZE> program{};
  std::array<char, MACRO_BUFFER_SIZE> argument_text{};
  if (arguments.size() >= argument_text.size()) {
    install_message("Buffer too small, expanding macro '%.*s'!\n", static_cast<int>(value.size()),
                    value.data());
    return 0;
  }
  if (!expand_os_macro(program, words[0]) || !expand_os_macro(argument_text, arguments)) {
    return 0;
  }
  out.program = program.data();
  out.arguments = argument_text.data();
  return 1;
}

int run_end_program(const char* key, bool wait) {
  const char* value = settings_text("End", key);
  if (value == nullptr || value[0] == '\0') {
    return 0;
  }
  EndCommand command;
  if (!end_command_build(value, command)) {
    return 0;
  }

  std::string program = command.program;
  std::string start_dir;
  bool changed = false;
  const std::size_t slash = program.rfind('\\');
  if (slash != std::string::npos) {
    start_dir = os::dir_get_current();
    const std::string dir = program_directory(start_dir, std::string_view(program).substr(0, slash));
    dbg_print("Changing into %s...\n", dir.c_str());
    if (os::dir_set_current(dir) != 0) {
      // Started from anywhere else, the name could find another program of
      // the same name; this one is not there.
      report_spawn_failure(static_cast<int>(os::last_errno()), command.program);
      return 0;
    }
    changed = true;
    program.erase(0, slash + 1);
  }

  dbg_print("Running: '%s'\n", program.c_str());
  dbg_print("Args   : '%s'\n", command.arguments.c_str());
  os::clear_last_error();
  // A waited-for program's exit code is the result, so -1 alone does not
  // tell a failed start; the last error does.
  const bool started =
      os::process_spawn(wait, {program, command.arguments}) != -1 || os::last_error() == os::Error::none;
  if (!started) {
    report_spawn_failure(static_cast<int>(os::last_errno()), command.program);
  }

  if (changed) {
    dbg_print("Changing back into %s...\n", start_dir.c_str());
    os::dir_set_current(start_dir);
  }
  return started ? 1 : 0;
}

int total_memory_kb() {
  return static_cast<int>(os::memory_total_physical() / 1024u);
}
