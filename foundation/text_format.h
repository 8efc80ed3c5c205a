// Formatting with printf formats that come from the settings file. Such a
// format is data, not code: a conversion that does not match the argument
// the installer passes (a %s where an int goes, a %n, a second %f) would
// read or write memory that does not belong to it. Every format taken from
// the settings is therefore checked against the arguments it will receive
// and, when it does not match, shown as plain text instead.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The argument kinds a format may consume, one character per argument:
//   'i'  an int (conversions d i u x X o c, with no length or h/hh)
//   'l'  a long or unsigned long (d i u x X o with l)
//   'f'  a double (f F e E g G a A, with no length or l)
//   's'  a C string (s, no length)
// "%%" consumes nothing. Anything else (%p, %n, '*' widths or precisions,
// other lengths, an unfinished conversion, a width or precision above 999)
// never matches.
bool format_matches(std::string_view format, std::string_view kinds);

// snprintf into `out` when `format` matches `kinds`; otherwise the format's
// own text is copied. The result always ends in NUL within `out` (nothing is
// written to an empty span); returns the length of the text held.
int format_checked(std::span<char> out, std::string_view kinds, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Bounded copy of `text` into `out`, cut to fit with its NUL; returns the
// length copied. Nothing is written to an empty span.
std::size_t copy_bounded(std::span<char> out, std::string_view text);
