/*
 * Converts between UTF-16 units and the escaped ASCII text of Wine's registry files. reg_escape
 * writes each unit as itself, a backslash escape, octal or \x hex. reg_unescape reads the same
 * forms back up to a closing delimiter and also accepts raw 8-bit bytes. reg_hex_digit serves both
 * of them and the file parser.
 */
#include "os/registry_string.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "os/code_page.h"

namespace os {
namespace {

// A run of raw 8-bit bytes in a registry file: UTF-8 when it is, else
// Windows-1252 (files edited by hand in either).
std::u16string units_from_raw(std::string_view bytes) {
  return utf8_valid(bytes) ? utf16_from_utf8(bytes) : utf16_from_ansi(bytes);
}

// Control characters that Wine writes with a letter escape ('.' = octal).
constexpr std::string_view CONTROL_ESCAPES = ".......abtnvfr.............e....";

} // namespace

std::string reg_escape(std::u16string_view units, std::string_view specials) {
  std::string out;
  out.reserve(units.size() + 8);
  std::array<char, 16> number{};
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    // A reader takes up to four hex digits after \x and up to three octal digits, so a number is
    // padded to full width when the next unit could be read as one of its digits. For example, é
    // followed by a gives \x00e9a, because \xe9a would read back as the single unit 0xe9a.
    bool next_is_hex =
        i + 1 < units.size() && units[i + 1] < 128 && reg_hex_digit(static_cast<char>(units[i + 1])) >= 0;
    bool next_is_octal = i + 1 < units.size() && units[i + 1] >= '0' && units[i + 1] <= '7';
    if (u > 127) {
      std::snprintf(number.data(), number.size(), next_is_hex ? "\\x%04x" : "\\x%x",
                    static_cast<unsigned>(u));
      out += number.data();
    } else if (u < 32) {
      // A '.' entry means there is no letter escape, so octal is used, with three digits when an
      // octal digit follows.
      if (CONTROL_ESCAPES[u] != '.') {
        out.push_back('\\');
        out.push_back(CONTROL_ESCAPES[u]);
      } else {
        std::snprintf(number.data(), number.size(), next_is_octal ? "\\%03o" : "\\%o",
                      static_cast<unsigned>(u));
        out += number.data();
      }
    } else {
      char c = static_cast<char>(u);
      // The backslash is always escaped; specials adds the delimiters of the context, the quote
      // for strings and the brackets for key paths.
      if (c == '\\' || specials.find(c) != std::string_view::npos)
        out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

// out is cleared first, and pos moves only when the function succeeds.
bool reg_unescape(std::string_view text, std::size_t& pos, char end, std::u16string& out) {
  out.clear();
  std::size_t i = pos;
  while (i < text.size()) {
    char c = text[i];
    if (c == end) {
      pos = i + 1;
      return true;
    }
    // The whole run is decoded at once so that a multi-byte UTF-8 sequence is never split.
    if (static_cast<unsigned char>(c) >= 0x80) {
      // A run of raw 8-bit bytes: decode it as a whole.
      std::size_t start = i;
      while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80)
        ++i;
      out += units_from_raw(text.substr(start, i - start));
      continue;
    }
    if (c != '\\') {
      out.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    // A backslash as the last character has nothing to escape, which makes the text unterminated.
    if (++i >= text.size())
      return false;
    c = text[i++];
    switch (c) {
    case 'a':
      out.push_back(u'\a');
      break;
    case 'b':
      out.push_back(u'\b');
      break;
    case 'e':
      out.push_back(char16_t{0x1B});
      break;
    case 'f':
      out.push_back(u'\f');
      break;
    case 'n':
      out.push_back(u'\n');
      break;
    case 'r':
      out.push_back(u'\r');
      break;
    case 't':
      out.push_back(u'\t');
      break;
    case 'v':
      out.push_back(u'\v');
      break;
    // A \x with no hex digit after it stands for a plain 'x'.
    case 'x': {
      unsigned value = 0;
      int digits = 0;
      for (; digits < 4 && i < text.size() && reg_hex_digit(text[i]) >= 0; ++digits, ++i)
        value = value * 16 + static_cast<unsigned>(reg_hex_digit(text[i]));
      out.push_back(digits ? static_cast<char16_t>(value) : u'x');
      break;
    }
    default:
      // Reads one to three octal digits, so \0 is NUL. A backslash before a raw 8-bit byte steps
      // back, and the raw-run branch decodes that byte on the next pass.
      if (c >= '0' && c <= '7') {
        unsigned value = static_cast<unsigned>(c - '0');
        for (int digits = 1; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits, ++i)
          value = value * 8 + static_cast<unsigned>(text[i] - '0');
        out.push_back(static_cast<char16_t>(value));
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        // A backslash before a raw 8-bit character only quotes it.
        --i;
      } else {
        // Any other escaped ASCII character stands for itself, as in \\, \" and \].
        out.push_back(static_cast<char16_t>(c));
      }
    }
  }
  // The text ended before `end` appeared, so pos is left where it was.
  return false;
}

int reg_hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace os
