// The one code page of the programs. Like their Windows originals, the
// programs work in "ANSI" text, Windows-1252: every path, registry string,
// shortcut field, log line and command-line argument they hold is 1252
// bytes, one byte a character (so the 260-character path limit is a byte
// count). The files Windows keeps in UTF-16 (registry files, shell links)
// get the 1252 characters converted here; text that crosses to the host
// (file names, a child's arguments, the terminal) is the host's UTF-8 and is
// converted at that boundary, inside the os layer or at a program's entry.
//
// Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D unassigned; they map
// to the C1 controls of the same number, as MultiByteToWideChar maps them,
// so every byte string survives the trip to UTF-16 and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// What a UTF-16 unit without a Windows-1252 character becomes (the default
// character of WideCharToMultiByte).
inline constexpr char ANSI_DEFAULT_CHAR = '?';

std::u16string utf16_from_ansi(std::string_view ansi);
// A character 1252 cannot show (a surrogate pair counts as one) becomes
// ANSI_DEFAULT_CHAR.
std::string ansi_from_utf16(std::u16string_view units);

// Decodes one UTF-8 sequence at text[pos] and advances pos past it;
// nullopt (pos unchanged) for a bad lead or continuation byte, an overlong
// form, a surrogate or a code point above U+10FFFF.
std::optional<char32_t> utf8_next(std::string_view text, std::size_t& pos);
bool utf8_valid(std::string_view text);
// Each malformed byte becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

// ANSI text and UTF-8 (through UTF-16, so a character 1252 cannot show
// becomes ANSI_DEFAULT_CHAR; malformed UTF-8 bytes do too).
std::string utf8_from_ansi(std::string_view ansi);
std::string ansi_from_utf8(std::string_view utf8);

// The host's text (UTF-8 on this host: file names, arguments, the terminal)
// and ANSI text. Bytes that are not UTF-8 are taken one by one as 1252, so
// a name written by another program in that code page keeps its letters.
std::string ansi_from_host_text(std::string_view host);
std::string host_text_from_ansi(std::string_view ansi);

} // namespace os
