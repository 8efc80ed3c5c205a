/*
 * Turns uninstall log text into entries and back. ulog_read_text first cuts the text into lines
 * and checks every line for length and control characters. It then scans the header up to the
 * begin line, keeping the first "Program: " line, and parses the body with ulog_parse_line until
 * the end line, after which only blank lines may follow. Registry entries are stored without their
 * HKEY_LOCAL_MACHINE prefix, and ulog_format_entry puts it back.
 */
#include "foundation/uninstall_log_reader.h"

#include "os/ascii.h"

namespace {

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Drops every trailing CR and LF, so "abc\r\n" becomes "abc".
std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// An empty line counts as blank.
bool is_blank(std::string_view line) {
  for (const char c : line) {
    if (!is_white(c)) {
      return false;
    }
  }
  return true;
}

std::string line_problem(std::size_t number, std::string_view what) {
  return "line " + std::to_string(number) + ": " + std::string(what);
}

} // namespace

UlogEntry ulog_parse_line(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && is_white(line[start])) {
    ++start;
  }
  line.remove_prefix(start);
  // Only a blank or a tab separates the keyword, so a bare "Copied" has no separator and gives
  // none.
  const std::size_t separator = line.find_first_of(" \t");
  if (separator == std::string_view::npos) {
    return {};
  }
  const std::string_view keyword = line.substr(0, separator);
  // Only the one separator character is skipped: "Copied  a" keeps " a" as its rest.
  std::string_view rest = line.substr(separator + 1);
  // Cutting at the first line feed lets a line still carrying its LF parse the same way.
  if (const std::size_t feed = rest.find('\n'); feed != std::string_view::npos) {
    rest = rest.substr(0, feed);
  }
  if (rest.empty()) {
    return {};
  }
  struct Keyword {
    std::string_view name;
    UlogEntryKind kind;
  };
  static constexpr Keyword KEYWORDS[] = {
      {"Copied", UlogEntryKind::copied},
      {"MadeDir", UlogEntryKind::made_dir},
      {"AddedRegKey", UlogEntryKind::added_reg_key},
      {"MadeShortcut", UlogEntryKind::made_shortcut},
  };
  for (const Keyword& known : KEYWORDS) {
    if (os::ascii_equal_ignoring_case(keyword, known.name)) {
      return {known.kind, std::string(rest)};
    }
  }
  return {};
}

std::string ulog_format_entry(const UlogEntry& entry) {
  switch (entry.kind) {
  case UlogEntryKind::copied:
    return "Copied " + entry.path;
  case UlogEntryKind::made_dir:
    return "MadeDir " + entry.path;
  case UlogEntryKind::added_reg_key:
    return "AddedRegKey " + std::string(ULOG_REG_KEY_PREFIX) + entry.path;
  case UlogEntryKind::made_shortcut:
    return "MadeShortcut " + entry.path;
  case UlogEntryKind::none:
    break;
  }
  return {};
}

std::optional<UlogContents> ulog_read_text(std::string_view text, std::string& problem) {
  std::vector<std::string_view> lines;
  // Each piece runs up to and including its LF, and a last piece without one is taken whole. So
  // "a\r\nb" gives "a" and "b", and text ending in LF adds no empty line.
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::size_t length = feed == std::string_view::npos ? text.size() : feed + 1;
    lines.push_back(without_line_end(text.substr(0, length)));
    text.remove_prefix(length);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Every line is checked here, even those after the end line, before any structure is looked
    // at.
    if (lines[i].size() > ULOG_MAX_LINE) {
      problem = line_problem(i + 1, "longer than any line the installer writes");
      return std::nullopt;
    }
    for (const char c : lines[i]) {
      // Tab is the only control character allowed, so a CR in the middle of a line is rejected.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        problem = line_problem(i + 1, "a control character");
        return std::nullopt;
      }
    }
  }
  if (lines.empty() || !lines[0].starts_with(ULOG_FIRST_LINE_START)) {
    problem = "it does not start as an uninstall log";
    return std::nullopt;
  }

  UlogContents contents;
  bool have_program = false;
  std::size_t at = 1;
  // Header lines other than the begin line are skipped unchecked, and a second "Program: " line is
  // ignored.
  for (; at < lines.size() && lines[at] != ULOG_BEGIN_LINE; ++at) {
    if (lines[at].starts_with(ULOG_PROGRAM_PREFIX) && !have_program) {
      contents.program = std::string(lines[at].substr(ULOG_PROGRAM_PREFIX.size()));
      have_program = true;
    }
  }
  // Reaching the end of the lines means no begin line was found.
  if (at == lines.size()) {
    problem = "the line \"" + std::string(ULOG_BEGIN_LINE) + "\" is missing";
    return std::nullopt;
  }
  if (!have_program) {
    problem = "the header names no program";
    return std::nullopt;
  }

  bool ended = false;
  // The ++at steps past the begin line itself.
  for (++at; at < lines.size(); ++at) {
    const std::string_view line = lines[at];
    if (ended) {
      if (!is_blank(line)) {
        problem = line_problem(at + 1, "text after the end of the log");
        return std::nullopt;
      }
      continue;
    }
    // The comparison is exact, so an end line with trailing blanks fails as "not an entry".
    if (line == ULOG_END_LINE) {
      ended = true;
      continue;
    }
    if (is_blank(line)) {
      continue;
    }
    UlogEntry entry = ulog_parse_line(line);
    if (entry.kind == UlogEntryKind::none) {
      problem = line_problem(at + 1, "not an entry of the log");
      return std::nullopt;
    }
    if (entry.kind == UlogEntryKind::added_reg_key) {
      // A rest that is only the prefix names no key, so it is rejected as well.
      if (!entry.path.starts_with(ULOG_REG_KEY_PREFIX) || entry.path.size() == ULOG_REG_KEY_PREFIX.size()) {
        problem = line_problem(at + 1, "a registry key outside HKEY_LOCAL_MACHINE");
        return std::nullopt;
      }
      entry.path.erase(0, ULOG_REG_KEY_PREFIX.size());
    }
    contents.entries.push_back(std::move(entry));
  }
  if (!ended) {
    problem = "the line \"" + std::string(ULOG_END_LINE) + "\" is missing: the log is incomplete";
    return std::nullopt;
  }
  return contents;
}
