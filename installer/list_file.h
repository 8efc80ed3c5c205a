// The lines of an install type's list file: "s=" the type's total size,
// "d=" a directory to create under the destination, "f=" a file to copy.
// Only lines that begin exactly with one of these count; all others
// (blank lines, remarks, "S=5", " s=5") are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/path.h"

struct ArchiveFile;

// A line holds at most this many characters, its line feed not counted:
// a path and its NUL.
inline constexpr std::size_t LIST_LINE_MAX = os::MAX_PATH_LEN - 1;

enum class ListLineKind { other, size, directory, file, unclosed_quote };

struct ListLine {
  ListLineKind kind = ListLineKind::other;
  std::int32_t size = 0; // size: the value after "s="
  std::string path;      // directory: the text after "d="
  std::string source;    // file: relative to the source directory
  std::string target;    // file: relative to the destination
  std::string unclosed;  // unclosed_quote: the text after the quote that is not closed
};

// One line, its line feed already removed.
ListLine parse_list_line(std::string_view line);

// The text of an "f=" line after the "f=": after white space, the source is
// a quoted name (up to the next double quote) or the text up to the first
// blank; after more white space the target is a quoted name or the rest of
// the line (blanks inside included, trailing ones dropped as Windows drops
// them from file names). Without a target the source is copied to the same
// name. An opening quote without its closing quote gives unclosed_quote.
ListLine split_file_line(std::string_view text);

// Decimal conversion as the settings file's numbers: white space skipped,
// one optional sign, digits up to the first other character, 0 without
// digits. Values beyond 32 bits wrap around as two's complement.
std::int32_t parse_decimal(std::string_view text);

// Reads the next line of an open list file, its line feed removed. A line
// longer than LIST_LINE_MAX is read to its end and reported as too_long
// (`line` then holds its first LIST_LINE_MAX characters), so that its tail
// is never taken for a line of its own.
enum class ListRead { line, too_long, end };
ListRead list_read_line(ArchiveFile* stream, std::string& line);
