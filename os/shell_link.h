// Shortcut (.lnk) files in the Shell Link binary format that Windows and
// Wine read: the 76-byte header, an ID list of the target (My Computer, the
// drive, one item per path component), a LinkInfo with the volume and the
// plain target path, and the strings as UTF-16. The writer offers what
// IShellLinkA + IPersistFile::Save offer a program; the reader takes any
// link apart for checking, and refuses a damaged one without reading past
// its end.
//
// Strings are in the ANSI code page, Windows-1252; in the file they are
// UTF-16 (a character that 1252 cannot show reads back as '?').
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// ShowCommand values the format allows (SW_SHOWNORMAL, SW_SHOWMAXIMIZED,
// SW_SHOWMINNOACTIVE).
inline constexpr std::uint32_t LINK_SHOW_NORMAL = 1;
inline constexpr std::uint32_t LINK_SHOW_MAXIMIZED = 3;
inline constexpr std::uint32_t LINK_SHOW_MINIMIZED = 7;

// LinkFlags.
inline constexpr std::uint32_t LINK_HAS_ID_LIST = 0x01;
inline constexpr std::uint32_t LINK_HAS_LINK_INFO = 0x02;
inline constexpr std::uint32_t LINK_HAS_NAME = 0x04;
inline constexpr std::uint32_t LINK_HAS_RELATIVE_PATH = 0x08;
inline constexpr std::uint32_t LINK_HAS_WORKING_DIR = 0x10;
inline constexpr std::uint32_t LINK_HAS_ARGUMENTS = 0x20;
inline constexpr std::uint32_t LINK_HAS_ICON_LOCATION = 0x40;
inline constexpr std::uint32_t LINK_IS_UNICODE = 0x80;

// FileAttributes.
inline constexpr std::uint32_t LINK_ATTR_READONLY = 0x01;
inline constexpr std::uint32_t LINK_ATTR_DIRECTORY = 0x10;
inline constexpr std::uint32_t LINK_ATTR_ARCHIVE = 0x20;

inline constexpr std::size_t LINK_HEADER_SIZE = 0x4C;
// The largest link file the reader takes.
inline constexpr std::size_t LINK_MAX_FILE_SIZE = 1 << 20;

// What the header records of the target: taken from the target file when
// the link is written (all zero when the target does not exist).
struct LinkTargetData {
  std::uint32_t attributes = 0;
  std::uint32_t size = 0;          // low 32 bits of the file size
  std::uint64_t creation_time = 0; // FILETIME: 100 ns since 1601-01-01 UTC
  std::uint64_t access_time = 0;
  std::uint64_t write_time = 0;
};

struct ShellLink {
  std::string target;        // SetPath: made a full Windows path when written
  std::string arguments;     // SetArguments
  std::string working_dir;   // SetWorkingDirectory
  std::string description;   // SetDescription
  std::string relative_path; // SetRelativePath (the target relative to the link)
  std::string icon_path;     // SetIconLocation
  std::int32_t icon_index = 0;
  // SetShowCmd with any SW_ value: SW_SHOWMAXIMIZED (3) is kept, the
  // minimising ones (SW_SHOWMINIMIZED 2, SW_MINIMIZE 6, SW_SHOWMINNOACTIVE 7)
  // are written as 7, everything else as 1, since a reader treats any other
  // number as normal.
  std::uint32_t show_command = LINK_SHOW_NORMAL;

  // Filled by the reader only.
  std::uint32_t flags = 0;
  LinkTargetData target_data;
  // The path the ID list spells with the names it holds (the short names
  // this writer puts there), "" without an ID list or when it names
  // something other than a drive path.
  std::string id_list_path;
};

// The bytes of a link to `link.target`. False (last error set) when the
// target is not a valid Windows path or a string is too long for the format.
bool shell_link_encode(const ShellLink& link, std::vector<std::uint8_t>& out);
// IPersistFile::Save: writes the link file (binary) through os/file.h.
// 0, or -1 with the last error; a file that could not be written completely
// is deleted rather than left damaged.
int shell_link_save(const ShellLink& link, std::string_view lnk_win_path);

// Takes a link apart. Every size, offset and count is checked against the
// bytes; a link that does not hold together gives false with
// Error::invalid_parameter and a text naming the damaged part. `out` is
// filled only on success. The target is the LinkInfo's local base path
// (with its common path suffix), else the ID list's path.
bool shell_link_parse(std::span<const std::uint8_t> bytes, ShellLink& out);
// Reads a link file (at most LINK_MAX_FILE_SIZE bytes) and parses it.
bool shell_link_load(std::string_view lnk_win_path, ShellLink& out);

// The 8.3 name the ID list carries for one path component: the name as
// given when it is a valid 8.3 name, else the first six usable characters
// of its base in upper case, "~1" and at most three of its extension
// ("Program Files" -> "PROGRA~1", "readme.html" -> "README~1.HTM").
std::string shell_link_short_name(std::string_view name);

} // namespace os
