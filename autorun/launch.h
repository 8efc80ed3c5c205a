// Starting the other programs of the disc and of the installed game.
#pragma once

#include <string_view>

#include "os/process.h"

struct AutorunWindow;

// autorun_launch: starts `command_line` (CreateProcess without an
// application name) with `working_dir` as its current directory (empty: the
// menu's own). true when it started; `process` (may be null) receives it.
// On failure the program's name (`program` when given, else the command
// line up to its first blank) is split into file name and extension and
// shown with the ErrCreateProcess text and the ErrTitle caption.
bool autorun_launch(AutorunWindow& window, std::string_view program, std::string_view command_line,
                    std::string_view working_dir, os::Process* process);

// The file name and the extension of a program name ("D:\X\game.exe" ->
// "game", ".exe"), as _splitpath gives them.
struct NameParts {
  std::string_view name;
  std::string_view extension;
};
NameParts split_file_name(std::string_view path);
