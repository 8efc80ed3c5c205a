// The user's special folders, as the shell reports them.
#pragma once

#include <string>
#include <string_view>

namespace os {

// HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders,
// the key that names the user's special folders.
inline constexpr std::string_view SHELL_FOLDERS_KEY =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The user's Programs folder of the Start menu, as SHGetSpecialFolderPath
// with CSIDL_PROGRAMS and create = TRUE gives it: the value "Programs" of
// the Shell Folders key; when the key or the value is absent (a prefix that
// Wine has not set up yet), the folder a fresh Wine prefix names,
// "C:\users\<user>\AppData\Roaming\Microsoft\Windows\Start Menu\Programs".
// The folder and any missing parent are created, so that a caller can put
// a Start-menu folder into it at once.
//
// 0 with `out` set (as the registry stores it, or the default), or -1 with
// the last error: a registry that cannot be read, a value that is not a
// full path or too long for MAX_PATH, a name on the way that is a file, or
// a directory that cannot be created. `out` is left alone on failure.
int shell_programs_folder(std::string& out);

// Creates a directory and every missing parent, as SHCreateDirectoryEx
// does, except that a directory that already exists is success too. 0 when
// the directory exists afterwards, -1 with the last error
// (Error::already_exists when the path or one of its parents is a file).
int shell_create_directory(std::string_view win_path);

} // namespace os
