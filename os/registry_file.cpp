/*
 * Reads and writes Wine's text registry files. regfile_parse walks the text one logical line at a
 * time, with next_logical joining physical lines that end in a backslash. It records each line as
 * a span of a kept copy of the text and files it into the prelude or the current key block. Key
 * paths and values are decoded through reg_unescape so that they can be looked up. Lines added
 * later carry their own text, built with regfile_format_value or regfile_format_key and wrapped by
 * regfile_line, and regfile_serialize concatenates spans and own texts in order, so untouched
 * lines come back byte for byte.
 */
#include "os/registry_file.h"

#include <array>
#include <cstdio>

#include "os/code_page.h"
#include "os/registry_string.h"

namespace os {
namespace {

constexpr std::string_view HEADER = "WINE REGISTRY Version 2";
// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr std::int64_t FILETIME_EPOCH_OFFSET = 11644473600;
// Wine breaks hex data after this many columns.
constexpr int HEX_LINE_WIDTH = 76;

// A line feed is not a blank because next_logical has already cut the text at line feeds; the
// carriage return of a CRLF file is one.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front()))
    s.remove_prefix(1);
  return s;
}

bool only_blanks(std::string_view s) {
  return skip_blanks(s).empty();
}

// Reads 1..max_digits hex digits from the front of s.
bool take_hex(std::string_view& s, int max_digits, std::uint32_t& value) {
  // Stops at the first non-hex character or after max_digits and leaves the rest in s; at most
  // eight digits keep the value within 32 bits. For example, "1fz" gives 0x1f and leaves "z", and
  // a text with no leading digit returns false.
  value = 0;
  int digits = 0;
  while (!s.empty() && digits < max_digits && reg_hex_digit(s.front()) >= 0) {
    value = value * 16 + static_cast<std::uint32_t>(reg_hex_digit(s.front()));
    s.remove_prefix(1);
    ++digits;
  }
  return digits > 0;
}

bool take_prefix(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix)
    return false;
  s.remove_prefix(prefix.size());
  return true;
}

// One logical line: physical lines ending in a backslash continue on the
// next one, whose leading blanks are skipped (as Wine reads them).
struct Logical {
  std::string text;
  // raw_begin..raw_end covers every physical line of the logical line, backslashes and line feeds
  // included, so untouched bytes can be written back. `text` holds the joined content without
  // them.
  std::size_t raw_begin = 0;
  std::size_t raw_end = 0;
  // The number of the first physical line, used in error messages.
  int line_number = 0;
};

// pos moves past the last line feed consumed, and line_number counts physical lines, so both carry
// over to the next call. The function returns false only when pos is already at the end. For
// example, a line "hex:01,\" followed by "  02" gives the text "hex:01,02".
bool next_logical(std::string_view file, std::size_t& pos, int& line_number, Logical& out) {
  if (pos >= file.size())
    return false;
  out.text.clear();
  out.raw_begin = pos;
  out.line_number = line_number + 1;
  bool continued = false;
  while (pos < file.size()) {
    std::size_t newline = file.find('\n', pos);
    std::size_t end = newline == std::string_view::npos ? file.size() : newline;
    std::string_view segment = file.substr(pos, end - pos);
    if (continued)
      segment = skip_blanks(segment);
    pos = newline == std::string_view::npos ? file.size() : newline + 1;
    ++line_number;
    // Only a backslash that is the last character of a physical line continues it, and that
    // backslash is dropped from the text.
    if (!segment.empty() && segment.back() == '\\') {
      segment.remove_suffix(1);
      out.text += segment;
      continued = true;
      continue;
    }
    out.text += segment;
    break;
  }
  out.raw_end = pos;
  return true;
}

// Writes the low byte first, then two zero bytes for the terminating NUL; u"ab" becomes 61 00 62
// 00 00 00.
std::vector<std::uint8_t> utf16le_with_nul(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve((units.size() + 1) * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// Parses the part after "name=". Empty error on success.
std::string parse_data(std::string_view s, RegValue& value, std::u16string& units) {
  std::uint32_t number = 0;
  // A plain quoted string is REG_SZ, and str(n): gives type n with the same quoted text (str(2):
  // for REG_EXPAND_SZ). Both reach the unescape at the end with s still at the opening quote.
  if (!s.empty() && s.front() == '"') {
    value.type = REG_TYPE_SZ;
  } else if (take_prefix(s, "str(")) {
    if (!take_hex(s, 8, number) || !take_prefix(s, "):") || s.empty() || s.front() != '"')
      return "malformed str() value";
    value.type = number;
  } else if (take_prefix(s, "dword:")) {
    // Takes up to eight hex digits followed only by blanks, so a ninth digit stays in s and is
    // rejected.
    if (!take_hex(s, 8, number) || !only_blanks(s))
      return "malformed dword value";
    value.type = REG_TYPE_DWORD;
    // The dword is stored little-endian: dword:00000102 gives 02 01 00 00.
    value.data = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    return {};
  } else if (take_prefix(s, "hex")) {
    value.type = REG_TYPE_BINARY;
    // hex(n): records type n, while plain hex: stays REG_BINARY.
    if (take_prefix(s, "(")) {
      if (!take_hex(s, 8, number) || !take_prefix(s, ")"))
        return "malformed hex() value";
      value.type = number;
    }
    if (!take_prefix(s, ":"))
      return "malformed hex value";
    s = skip_blanks(s);
    // Each byte is one or two hex digits followed by a comma or the end. A trailing comma is
    // accepted, but "0102" is not, because take_hex stops after two digits and a digit instead of
    // a comma follows.
    while (!s.empty()) {
      std::uint32_t byte = 0;
      if (!take_hex(s, 2, byte))
        return "malformed hex value";
      value.data.push_back(static_cast<std::uint8_t>(byte));
      s = skip_blanks(s);
      if (!s.empty() && s.front() == ',')
        s = skip_blanks(s.substr(1));
      else if (!s.empty())
        return "malformed hex value";
    }
    return {};
  } else {
    return "unknown value type";
  }
  // s still begins with the opening quote, so reading starts just past it and pos ends just past
  // the closing quote.
  std::size_t pos = 1;
  if (!reg_unescape(s, pos, '"', units))
    return "unterminated string";
  if (!only_blanks(s.substr(pos)))
    return "text after the closing quote";
  value.data = utf16le_with_nul(units);
  return {};
}

// `scratch` is reused from line to line, sparing an allocation per value.
std::string parse_value(std::string_view s, RegValue& value, std::u16string& scratch) {
  // The name is converted into value.name before parse_data reuses scratch for the data, because
  // reg_unescape clears its output first.
  std::u16string& name = scratch;
  name.clear();
  // The caller only passes lines that begin with '@', the default value whose name stays "", or
  // with a quote.
  if (s.front() == '@') {
    s.remove_prefix(1);
  } else {
    std::size_t pos = 1;
    if (!reg_unescape(s, pos, '"', name))
      return "unterminated value name";
    s.remove_prefix(pos);
  }
  value.name = utf8_from_utf16(name);
  s = skip_blanks(s);
  if (!take_prefix(s, "="))
    return "'=' missing after the value name";
  return parse_data(skip_blanks(s), value, scratch);
}

// Reads up to the first unescaped ']' and ignores the timestamp after it. The components are
// rejoined with single backslashes, so leading, trailing or doubled separators never reach the
// stored path.
std::string parse_key_path(std::string_view s, std::string& path, std::u16string& units) {
  std::size_t pos = 1;
  if (!reg_unescape(s, pos, ']', units))
    return "unterminated key path";
  path.clear();
  const std::string text = utf8_from_utf16(units);
  for (std::string_view part : regfile_split_path(text)) {
    if (!path.empty())
      path += '\\';
    path += part;
  }
  return {};
}

bool is_option(std::string_view s) {
  return s.starts_with("#time=") || s.starts_with("#class=") || s.starts_with("#link");
}

// format must take a single unsigned value; the longest text built here, such as "hex(ffffffff):",
// fits in 24 bytes.
void append_hex(std::string& out, std::uint32_t value, const char* format) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), format, static_cast<unsigned>(value));
  out += text.data();
}

} // namespace

bool regfile_parse(std::string_view text, RegFile& out, std::string& error) {
  out = RegFile{};
  error.clear();
  std::size_t pos = 0;
  int line_number = 0;
  Logical line;
  std::u16string scratch;
  // The header must be the first logical line, with only blanks after it; it becomes prelude[0],
  // spanning offset 0 to pos.
  if (!next_logical(text, pos, line_number, line) || !line.text.starts_with(HEADER) ||
      !only_blanks(std::string_view(line.text).substr(HEADER.size()))) {
    error = "line 1: not a Wine registry file (\"WINE REGISTRY Version 2\" expected)";
    return false;
  }
  // The whole text is kept so that each parsed RegLine can refer to it by offset.
  out.text = std::string(text);
  RegLine header;
  header.size = pos;
  out.prelude.push_back(std::move(header));
  while (next_logical(text, pos, line_number, line)) {
    RegLine entry;
    entry.begin = line.raw_begin;
    entry.size = line.raw_end - line.raw_begin;
    std::string_view s = skip_blanks(line.text);
    std::string problem;
    // Blank lines and ';' comment lines are kept as other lines wherever they stand.
    if (s.empty() || s.front() == ';') {
      entry.kind = RegLineKind::other;
    } else if (s.front() == '[') {
      RegBlock block;
      problem = parse_key_path(s, block.path, scratch);
      if (problem.empty()) {
        entry.kind = RegLineKind::key;
        block.lines.push_back(std::move(entry));
        out.blocks.push_back(std::move(block));
        continue;
      }
    } else if (s.front() == '#') {
      // Only an option that follows a key belongs to it; a '#' line before the first key (such as
      // #arch) is kept as plain text.
      entry.kind = !out.blocks.empty() && is_option(s) ? RegLineKind::option : RegLineKind::other;
    } else if (s.front() == '@' || s.front() == '"') {
      // A value line before any key is an error; otherwise the decoded value travels with the line
      // so that the hive can look it up.
      if (out.blocks.empty())
        problem = "value outside a key";
      else
        problem = parse_value(s, entry.value, scratch);
      entry.kind = RegLineKind::value;
    } else {
      problem = "unrecognised line";
    }
    if (!problem.empty()) {
      error = "line " + std::to_string(line.line_number) + ": " + problem;
      return false;
    }
    (out.blocks.empty() ? out.prelude : out.blocks.back().lines).push_back(std::move(entry));
  }
  return true;
}

std::string_view regfile_raw(const RegFile& file, const RegLine& line) {
  // A parsed line is a span of file.text, so a RegLine only makes sense together with the RegFile
  // it came from.
  if (line.own)
    return line.own_text;
  return std::string_view(file.text).substr(line.begin, line.size);
}

RegLine regfile_line(RegLineKind kind, std::string text, RegValue value) {
  RegLine line;
  line.kind = kind;
  line.own = true;
  line.own_text = std::move(text);
  line.value = std::move(value);
  return line;
}

std::string regfile_serialize(const RegFile& file) {
  // Sizes are summed first so that out is allocated once. Lines are then appended prelude first
  // and each block in order, with nothing added between them, since every line carries its own
  // line feed(s).
  std::size_t size = 0;
  for (const RegLine& line : file.prelude)
    size += regfile_raw(file, line).size();
  for (const RegBlock& block : file.blocks)
    for (const RegLine& line : block.lines)
      size += regfile_raw(file, line).size();
  std::string out;
  out.reserve(size);
  for (const RegLine& line : file.prelude)
    out += regfile_raw(file, line);
  for (const RegBlock& block : file.blocks)
    for (const RegLine& line : block.lines)
      out += regfile_raw(file, line);
  return out;
}

// The data is written in the first form that fits: quoted text, then dword, then hex bytes.
std::string regfile_format_value(const RegValue& value) {
  std::string out;
  if (value.name.empty())
    out = "@=";
  else
    out = "\"" + reg_escape(utf16_from_utf8(value.name), "\"") + "\"=";

  const std::vector<std::uint8_t>& data = value.data;
  bool string_type =
      value.type == REG_TYPE_SZ || value.type == REG_TYPE_EXPAND_SZ || value.type == REG_TYPE_MULTI_SZ;
  // Only properly terminated strings are written as text, as Wine does.
  if (string_type && data.size() >= 2 && data.size() % 2 == 0 && data[data.size() - 1] == 0 &&
      data[data.size() - 2] == 0) {
    std::u16string units;
    // The loop stops before the last pair and so leaves out the terminating NUL; data 61 00 00 00
    // gives "a".
    for (std::size_t i = 0; i + 2 < data.size(); i += 2)
      units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    // REG_EXPAND_SZ and REG_MULTI_SZ keep their type as str(2): and str(7):.
    if (value.type != REG_TYPE_SZ)
      append_hex(out, value.type, "str(%x):");
    out += "\"" + reg_escape(units, "\"") + "\"\n";
    return out;
  }
  // The top byte is widened before it is shifted so that a value of 0x80 or more does not shift
  // into int's sign bit.
  if (value.type == REG_TYPE_DWORD && data.size() == 4) {
    append_hex(
        out,
        static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t{data[3]} << 24),
        "dword:%08x");
    out += '\n';
    return out;
  }
  // Everything else, including strings without a terminating NUL and dwords of another size, is
  // written as bytes, with hex(n): for types other than REG_BINARY.
  if (value.type == REG_TYPE_BINARY)
    out += "hex:";
  else
    append_hex(out, value.type, "hex(%x):");
  // count tracks the column: it starts at the prefix's length, each byte adds two and each comma
  // one. Once a comma pushes it past 76, the line continues with a backslash and two blanks and
  // counting restarts at 2, and nothing follows the last byte.
  int count = static_cast<int>(out.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    append_hex(out, data[i], "%02x");
    count += 2;
    if (i + 1 < data.size()) {
      out += ',';
      if (++count > HEX_LINE_WIDTH) {
        out += "\\\n  ";
        count = 2;
      }
    }
  }
  out += '\n';
  return out;
}

// reg_escape doubles the backslashes between components and escapes brackets, the form
// parse_key_path reads back.
std::string regfile_format_key(std::string_view path, std::int64_t unix_seconds) {
  std::string out =
      "[" + reg_escape(utf16_from_utf8(path), "[]") + "] " + std::to_string(unix_seconds) + "\n";
  // FILETIME counts 100-nanosecond intervals. unix_seconds 0 gives 116444736000000000, written as
  // the high 32 bits unpadded and the low 32 bits as eight digits: "19db1ded53e8000".
  auto filetime = static_cast<std::uint64_t>(unix_seconds + FILETIME_EPOCH_OFFSET) * 10000000u;
  out += "#time=";
  append_hex(out, static_cast<std::uint32_t>(filetime >> 32), "%x");
  append_hex(out, static_cast<std::uint32_t>(filetime), "%08x");
  out += '\n';
  return out;
}

std::string regfile_format_header(std::string_view relative_to) {
  std::string out(HEADER);
  out += "\n;; All keys relative to ";
  out += relative_to;
  out += "\n\n";
  return out;
}

// The ANSI text is widened to UTF-16 and stored with its NUL. The type is only recorded, so a
// REG_EXPAND_SZ is built the same way.
RegValue regfile_string_value(std::string_view name, std::string_view text, std::uint32_t type) {
  RegValue value;
  value.name = std::string(name);
  value.type = type;
  value.data = utf16le_with_nul(utf16_from_ansi(text));
  return value;
}

// Reads bytes in little-endian pairs and drops an odd last byte, then cuts the text at the first
// NUL, so a REG_MULTI_SZ yields only its first string: 61 00 00 00 62 00 00 00 gives "a".
std::string regfile_value_text(const RegValue& value) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
    units.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
  // RegQueryValueEx hands back the data up to its terminating NUL.
  std::size_t nul = units.find(u'\0');
  if (nul != std::u16string::npos)
    units.resize(nul);
  return ansi_from_utf16(units);
}

std::vector<std::string_view> regfile_split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    std::size_t sep = path.find('\\');
    std::string_view part = path.substr(0, sep);
    if (!part.empty())
      parts.push_back(part);
    if (sep == std::string_view::npos)
      break;
    path.remove_prefix(sep + 1);
  }
  return parts;
}

} // namespace os
