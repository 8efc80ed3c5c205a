// Strings as Wine's registry files hold them. Wine keeps names and data as
// UTF-16 and writes them as ASCII with C-like escapes; the callers' ANSI
// text is converted with os/code_page.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The value of a hexadecimal digit, or -1.
int reg_hex_digit(char c);

// Escapes units the way Wine writes them: a backslash and each character of
// `specials` get a backslash in front, control characters become \n, \t,
// \r ... or octal, and everything above 127 becomes \x with the hex digits
// of the UTF-16 unit (four digits when a hex digit follows).
std::string reg_escape(std::u16string_view units, std::string_view specials);

// Reads an escaped string from text[pos] up to the first unescaped `end`;
// pos is left just past `end`. False when `end` never comes. Bytes above 127
// that stand unescaped in the file (a hand-edited file) are decoded as
// UTF-8 when the run of them is UTF-8, else as Windows-1252.
bool reg_unescape(std::string_view text, std::size_t& pos, char end, std::u16string& out);

} // namespace os
