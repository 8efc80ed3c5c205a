/*
 * Starts a program with os::process_create and, if that fails, shows a message box naming it.
 * split_file_name supplies the name and extension for that box.
 */
#include "autorun/launch.h"

#include "autorun/autorun_window.h"
#include "autorun/text_format.h"
#include "os/message_box.h"

NameParts split_file_name(std::string_view path) {
  // Backslash, slash and colon all end a directory or drive part, so "D:\X\game.exe" and
  // "D:game.exe" both leave "game.exe".
  const std::size_t slash = path.find_last_of("\\/:");
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The last dot splits, so "a.b.exe" gives "a.b" and ".exe". A name without a dot keeps an empty
  // extension.
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    return {file, {}};
  }
  return {file.substr(0, dot), file.substr(dot)};
}

bool autorun_launch(AutorunWindow& window, std::string_view program, std::string_view command_line,
                    std::string_view working_dir, os::Process* process) {
  os::Process started;
  if (os::process_create(command_line, working_dir, started) == 0) {
    if (process != nullptr) {
      *process = started;
    }
    return true;
  }
  // When there is no blank, find gives npos and substr keeps the whole command line.
  const std::string_view name = !program.empty() ? program : command_line.substr(0, command_line.find(' '));
  const NameParts parts = split_file_name(name);
  autorun_box(window, text_format(autorun_string(window, "ErrCreateProcess"), {parts.name, parts.extension}),
              autorun_string(window, "ErrTitle"), os::BOX_OK | os::BOX_ICONERROR);
  return false;
}
