/*
 * Converts text between Windows-1252 bytes, UTF-16 units and UTF-8 bytes. Each 1252 byte goes to a
 * unit through unit_from_ansi and comes back through ansi_from_unit. UTF-8 is read one code point
 * at a time by utf8_next and written by append_utf8, and append_utf16 with the surrogate tests
 * handles code points above U+FFFF. Nothing is kept between calls.
 */
#include "os/code_page.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace os {
namespace {

// Windows-1252 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t REPLACEMENT = 0xFFFD;

// Only bytes 0x80..0x9F need the table, indexed from 0x80; any other byte is its own unit, so 0xE9
// gives U+00E9.
constexpr char16_t unit_from_ansi(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? CP1252_HIGH[byte - 0x80] : static_cast<char16_t>(byte);
}

// The 1252 byte of a UTF-16 unit, or nullopt.
std::optional<char> ansi_from_unit(char16_t unit) {
  // Units that match their byte pass straight through; any other unit is searched for in the
  // table, and a match yields its index plus 0x80.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
    return static_cast<char>(unit);
  }
  for (std::size_t i = 0; i < CP1252_HIGH.size(); ++i) {
    if (CP1252_HIGH[i] == unit) {
      return static_cast<char>(0x80 + i);
    }
  }
  return std::nullopt;
}

// U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD83D and its low ten bits,
// 0x200, give 0xDE00.
void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// The lead byte carries the top bits: U+00E9 becomes 0xC3 (0xC0 | 0xE9 >> 6), then 0xA9 (0x80 |
// 0x29).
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

constexpr bool high_surrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool low_surrogate(char32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Paths and names are nearly always plain ASCII, which every conversion
// here leaves as it is.
bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

} // namespace

std::u16string utf16_from_ansi(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (const char c : ansi) {
    out.push_back(unit_from_ansi(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string ansi_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    // A valid pair is one character above U+FFFF, so both units yield a single default character;
    // a lone surrogate falls to ansi_from_unit and gets the default too.
    if (high_surrogate(units[i]) && i + 1 < units.size() && low_surrogate(units[i + 1])) {
      ++i; // one character outside the code page
      out.push_back(ANSI_DEFAULT_CHAR);
      continue;
    }
    out.push_back(ansi_from_unit(units[i]).value_or(ANSI_DEFAULT_CHAR));
  }
  return out;
}

std::optional<char32_t> utf8_next(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (pos >= text.size()) {
    return std::nullopt;
  }
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // Leads 0xC0 and 0xC1 can only start overlong forms, and 0xF5 and above only code points past
  // U+10FFFF, so they are refused along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Compared as a remaining count so that pos + length cannot overflow; a sequence cut off by the
  // end of the text is refused.
  if (length > text.size() - pos) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) {
      return std::nullopt;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong three- and four-byte forms are caught here: E0 80 80 assembles to 0, below 0x800, and
  // ED A0 80 to 0xD800, a surrogate.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return cp;
}

bool utf8_valid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!utf8_next(text, pos)) {
      return false;
    }
  }
  return true;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (const std::optional<char32_t> cp = utf8_next(utf8, pos)) {
      append_utf16(out, *cp);
    } else {
      out.push_back(REPLACEMENT);
      // Only the lead byte is skipped, so each byte of a bad sequence gets its own U+FFFD.
      ++pos;
    }
  }
  return out;
}

std::string utf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (high_surrogate(u) && i + 1 < units.size() && low_surrogate(units[i + 1])) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (high_surrogate(u) || low_surrogate(u)) {
      append_utf8(out, REPLACEMENT);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::string utf8_from_ansi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (const char c : ansi) {
    append_utf8(out, unit_from_ansi(static_cast<unsigned char>(c)));
  }
  return out;
}

// Going through UTF-16, a malformed byte becomes U+FFFD and then the default character, where
// ansi_from_host_text would keep the byte.
std::string ansi_from_utf8(std::string_view utf8) {
  return ansi_from_utf16(utf16_from_utf8(utf8));
}

std::string ansi_from_host_text(std::string_view host) {
  if (is_ascii(host)) {
    return std::string(host); // the same in both
  }
  std::string out;
  out.reserve(host.size());
  for (std::size_t pos = 0; pos < host.size();) {
    const std::size_t start = pos;
    // Bytes that do not start valid UTF-8 are copied as they are, so a lone 0xE9 keeps its letter;
    // a valid code point that 1252 lacks, or that is above U+FFFF, becomes the default character.
    if (const std::optional<char32_t> cp = utf8_next(host, pos)) {
      if (*cp < 0x10000) {
        out.push_back(ansi_from_unit(static_cast<char16_t>(*cp)).value_or(ANSI_DEFAULT_CHAR));
      } else {
        out.push_back(ANSI_DEFAULT_CHAR);
      }
    } else {
      out.push_back(host[start]); // not UTF-8: the byte is taken as 1252
      pos = start + 1;
    }
  }
  return out;
}

// Non-ASCII text goes out as the UTF-8 of each byte's 1252 character, which ansi_from_host_text
// turns back into the same bytes.
std::string host_text_from_ansi(std::string_view ansi) {
  if (is_ascii(ansi)) {
    return std::string(ansi);
  }
  return utf8_from_ansi(ansi);
}

} // namespace os
