// Strings as Wine's registry files hold them. Wine keeps names and data as
// UTF-16 and writes them as ASCII with C-like escapes; our callers speak
// 8-bit text.
//
// Text given to the registry is taken as UTF-8 when the whole string is
// valid UTF-8, and otherwise as Windows-1252 (the ANSI code page of the
// programs, so a settings file in that code page still gives the right
// characters). Text read back is always UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

std::u16string reg_utf16_from_text(std::string_view text);

// The value of a hexadecimal digit, or -1.
int reg_hex_digit(char c);
// A lone surrogate becomes U+FFFD.
std::string reg_text_from_utf16(std::u16string_view units);

// Escapes units the way Wine writes them: a backslash and each character of
// `specials` get a backslash in front, control characters become \n, \t,
// \r ... or octal, and everything above 127 becomes \x with the hex digits
// of the UTF-16 unit (four digits when a hex digit follows).
std::string reg_escape(std::u16string_view units, std::string_view specials);

// Reads an escaped string from text[pos] up to the first unescaped `end`;
// pos is left just past `end`. False when `end` never comes. Bytes above 127
// that stand unescaped in the file are decoded like text given to the
// registry (UTF-8, else Windows-1252).
bool reg_unescape(std::string_view text, std::size_t& pos, char end, std::u16string& out);

} // namespace os
