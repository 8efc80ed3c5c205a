/*
 * Reads and parses the lines of a list file. list_read_line takes one line from an archive stream
 * into a bounded buffer, parse_list_line sorts it by its exact "s=", "d=" or "f=" prefix, and
 * split_file_line separates the source and target names of a file line, quoted or not.
 * parse_decimal converts the size value with 32-bit wraparound.
 */
#include "installer/list_file.h"

#include <array>
#include <cstring>

#include "foundation/archive_stream.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) {
    ++i;
  }
  return text.substr(i);
}

std::string_view drop_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A quoted name at the start of `text` (which begins with the quote):
// false when it is not closed. `rest` receives what follows the closing
// quote.
bool take_quoted(std::string_view text, std::string& name, std::string_view& rest) {
  // The search starts at index 1 so the opening quote is not taken as the closing one: "\"a b\" c"
  // gives close 4, name "a b", rest " c"; "\"\"" gives an empty name.
  const std::size_t close = text.find('"', 1);
  if (close == std::string_view::npos) {
    return false;
  }
  name.assign(text.substr(1, close - 1));
  rest = text.substr(close + 1);
  return true;
}

ListLine unclosed(std::string_view after_quote) {
  ListLine line;
  line.kind = ListLineKind::unclosed_quote;
  line.unclosed.assign(after_quote);
  return line;
}

} // namespace

ListLine split_file_line(std::string_view text) {
  ListLine line;
  line.kind = ListLineKind::file;
  std::string_view rest = skip_blanks(text);
  if (!rest.empty() && rest.front() == '"') {
    if (!take_quoted(rest, line.source, rest)) {
      // take_quoted leaves `rest` untouched on failure, so it still begins with the opening quote,
      // which substr(1) drops.
      return unclosed(rest.substr(1));
    }
  } else {
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) {
      ++end;
    }
    line.source.assign(rest.substr(0, end));
    rest = rest.substr(end);
  }
  rest = skip_blanks(rest);
  if (!rest.empty() && rest.front() == '"') {
    std::string_view after;
    // Whatever follows the target's closing quote is not kept.
    if (!take_quoted(rest, line.target, after)) {
      return unclosed(rest.substr(1));
    }
  } else {
    line.target.assign(drop_trailing_blanks(rest));
  }
  // An empty quoted target ("") counts as no target too, so "f=a.txt" and "f=a.txt \"\"" both copy
  // to "a.txt".
  if (line.target.empty()) {
    line.target = line.source;
  }
  return line;
}

ListLine parse_list_line(std::string_view text) {
  ListLine line;
  if (text.starts_with("s=")) {
    line.kind = ListLineKind::size;
    // A malformed value gives 0, since parse_decimal stops at the first non-digit.
    line.size = parse_decimal(text.substr(2));
  } else if (text.starts_with("d=")) {
    line.kind = ListLineKind::directory;
    line.path.assign(text.substr(2));
  } else if (text.starts_with("f=")) {
    line = split_file_line(text.substr(2));
  }
  return line;
}

std::int32_t parse_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_white(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic wraps where a signed overflow would be undefined.
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    ++i;
  }
  if (negative) {
    // Negation in unsigned arithmetic: "-5" gives 5, then 0u - 5, which the C++20 conversion below
    // turns back into -5; "4294967297" wraps to 1.
    value = 0u - value;
  }
  return static_cast<std::int32_t>(value);
}

ListRead list_read_line(ArchiveFile* stream, std::string& line) {
  // Room for the longest line, its line feed and the NUL.
  std::array<char, LIST_LINE_MAX + 2> buffer{};
  if (afile_gets(buffer.data(), static_cast<int>(buffer.size()), stream) == nullptr) {
    line.clear();
    return ListRead::end;
  }
  // strlen stops at an embedded NUL, so a line holding one is cut there.
  std::string_view text(buffer.data(), std::strlen(buffer.data()));
  if (text.ends_with('\n')) {
    text.remove_suffix(1);
    line.assign(text);
    return ListRead::line;
  }
  // Without a line feed, a text that still fits can only be the stream's last line; one longer
  // than LIST_LINE_MAX means the line ran past the buffer.
  if (text.size() <= LIST_LINE_MAX) {
    line.assign(text); // the last line, without a line feed
    return ListRead::line;
  }
  line.assign(text.substr(0, LIST_LINE_MAX));
  // The rest of the line, its line feed included, is consumed here so the next call starts on a
  // fresh line; -1 is the end of the stream.
  for (int c = afile_getc(stream); c != -1 && c != '\n'; c = afile_getc(stream)) {
  }
  return ListRead::too_long;
}
