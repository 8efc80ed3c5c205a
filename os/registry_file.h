// Wine's registry file ("WINE REGISTRY Version 2"), held as the lines it was
// read from. Every logical line keeps its raw bytes (continuation lines
// included), so a file is written back byte for byte except for the lines
// that were changed, added or removed. Values are decoded alongside so that
// they can be looked up.
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to \\Machine
//   #arch=win64
//
//   [Software\\Wine\\Drives] 1796990000
//   #time=1dd89663764b800
//   "d:"="cdrom"
//   "Blob"=hex:01,02,03
//
// A physical line that ends in a backslash continues on the next one (Wine
// breaks long hex data that way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Value types as RegQueryValueEx reports them.
enum RegType : std::uint32_t {
  REG_TYPE_NONE = 0,
  REG_TYPE_SZ = 1,
  REG_TYPE_EXPAND_SZ = 2,
  REG_TYPE_BINARY = 3,
  REG_TYPE_DWORD = 4,
  REG_TYPE_MULTI_SZ = 7,
};

// A value as Windows stores it: strings as UTF-16LE with their terminating
// NUL, a dword as four little-endian bytes.
struct RegValue {
  std::string name; // UTF-8; "" is the default value
  std::uint32_t type = REG_TYPE_NONE;
  std::vector<std::uint8_t> data;
  bool operator==(const RegValue&) const = default;
};

enum class RegLineKind { other, key, option, value };

// One logical line: blank, comment or header text (other), the "[path]" line
// of a key (key), "#time=", "#class=" or "#link" (option), or a value. A
// line read from the file is a span of the file's text; a line written
// since holds its own text.
struct RegLine {
  RegLineKind kind = RegLineKind::other;
  std::size_t begin = 0; // span in RegFile::text, line feed(s) included
  std::size_t size = 0;
  bool own = false;
  std::string own_text;
  RegValue value; // kind == value only
};

// A key block: its "[path]" line first, then everything up to the next one.
struct RegBlock {
  std::string path; // UTF-8, components joined by single backslashes
  std::vector<RegLine> lines;
};

struct RegFile {
  std::string text;             // as read
  std::vector<RegLine> prelude; // header, comments and #arch before the first key
  std::vector<RegBlock> blocks;
};

// The bytes of a line as they will be written.
std::string_view regfile_raw(const RegFile& file, const RegLine& line);
// A line of our own.
RegLine regfile_line(RegLineKind kind, std::string text, RegValue value = {});

// Parses a whole file. False with `error` ("line 12: ...") when the text is
// not a registry file Wine could have written: no header, an unterminated
// key path or string, a value outside a key, a malformed value.
bool regfile_parse(std::string_view text, RegFile& out, std::string& error);
std::string regfile_serialize(const RegFile& file);

// The line(s) Wine writes for a value, line feed included; long hex data is
// continued with "\" at 76 columns as Wine does.
std::string regfile_format_value(const RegValue& value);
// "[path] <seconds>\n#time=<FILETIME hex>\n" for a key made at unix_seconds.
std::string regfile_format_key(std::string_view path, std::int64_t unix_seconds);
// The two header lines and a blank line of a new file for the given root
// ("\\Machine" or "\\User\\S-1-5-21-0-0-0-1000" as written in the file).
std::string regfile_format_header(std::string_view relative_to);

// Key paths and value names are held as UTF-8, so that every name a file
// holds stays distinct and is written back as it was; value text is the
// programs' ANSI text (os/code_page.h), as RegSetValueExA and
// RegQueryValueExA take and give it.

// A REG_SZ value holding ANSI text.
RegValue regfile_string_value(std::string_view name, std::string_view text, std::uint32_t type = REG_TYPE_SZ);
// The ANSI text of a string value, without its terminating NUL.
std::string regfile_value_text(const RegValue& value);

// Splits a key path at its backslashes, dropping empty components.
std::vector<std::string_view> regfile_split_path(std::string_view path);

} // namespace os
