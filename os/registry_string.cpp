#include "os/registry_string.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace os {
namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 control
// with the same number, as MultiByteToWideChar does.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at text[pos]; nullopt for anything malformed
// (bad lead or continuation byte, overlong form, surrogate, above U+10FFFF).
std::optional<char32_t> utf8_next(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length;
  char32_t cp;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + length > text.size())
    return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80)
      return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  pos += length;
  return cp;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!utf8_next(text, pos))
      return false;
  return true;
}

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Control characters that Wine writes with a letter escape ('.' = octal).
constexpr std::string_view CONTROL_ESCAPES = ".......abtnvfr.............e....";

} // namespace

std::u16string reg_utf16_from_text(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  if (valid_utf8(text)) {
    for (std::size_t pos = 0; pos < text.size();)
      append_utf16(out, *utf8_next(text, pos));
    return out;
  }
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    out.push_back(b >= 0x80 && b <= 0x9F ? CP1252_HIGH[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

std::string reg_text_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::string reg_escape(std::u16string_view units, std::string_view specials) {
  std::string out;
  out.reserve(units.size() + 8);
  std::array<char, 16> number{};
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    bool next_is_hex =
        i + 1 < units.size() && units[i + 1] < 128 && reg_hex_digit(static_cast<char>(units[i + 1])) >= 0;
    bool next_is_octal = i + 1 < units.size() && units[i + 1] >= '0' && units[i + 1] <= '7';
    if (u > 127) {
      std::snprintf(number.data(), number.size(), next_is_hex ? "\\x%04x" : "\\x%x",
                    static_cast<unsigned>(u));
      out += number.data();
    } else if (u < 32) {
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
      if (c == '\\' || specials.find(c) != std::string_view::npos)
        out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

bool reg_unescape(std::string_view text, std::size_t& pos, char end, std::u16string& out) {
  out.clear();
  std::size_t i = pos;
  while (i < text.size()) {
    char c = text[i];
    if (c == end) {
      pos = i + 1;
      return true;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      // A run of raw 8-bit bytes: decode it as a whole.
      std::size_t start = i;
      while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80)
        ++i;
      out += reg_utf16_from_text(text.substr(start, i - start));
      continue;
    }
    if (c != '\\') {
      out.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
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
    case 'x': {
      unsigned value = 0;
      int digits = 0;
      for (; digits < 4 && i < text.size() && reg_hex_digit(text[i]) >= 0; ++digits, ++i)
        value = value * 16 + static_cast<unsigned>(reg_hex_digit(text[i]));
      out.push_back(digits ? static_cast<char16_t>(value) : u'x');
      break;
    }
    default:
      if (c >= '0' && c <= '7') {
        unsigned value = static_cast<unsigned>(c - '0');
        for (int digits = 1; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits, ++i)
          value = value * 8 + static_cast<unsigned>(text[i] - '0');
        out.push_back(static_cast<char16_t>(value));
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        // A backslash before a raw 8-bit character only quotes it.
        --i;
      } else {
        out.push_back(static_cast<char16_t>(c));
      }
    }
  }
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
