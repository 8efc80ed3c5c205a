#include "foundation/text_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view flag_chars = "-+ #0'";

// The C library sizes a work buffer by a conversion's width and precision,
// so "%.1888888888e" in a settings file would ask for gigabytes. No text
// these formats produce is wider than a screen line; larger numbers are
// refused like any other format that does not fit its arguments.
constexpr std::size_t max_width_or_precision = 999;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Skips a run of digits at `i`; false when its value exceeds the bound.
bool skip_number(std::string_view format, std::size_t& i) {
  std::size_t value = 0;
  while (i < format.size() && is_digit(format[i])) {
    value = value * 10 + static_cast<std::size_t>(format[i] - '0');
    if (value > max_width_or_precision) {
      return false;
    }
    ++i;
  }
  return true;
}

// The kind of argument one conversion consumes, or 0 when the conversion
// is one the installer never passes arguments for.
char conversion_kind(std::string_view length, char conversion) {
  const bool integer = std::string_view("diuxXoc").find(conversion) != std::string_view::npos;
  const bool floating = std::string_view("fFeEgGaA").find(conversion) != std::string_view::npos;
  if (integer && (length.empty() || length == "h" || length == "hh")) {
    return 'i';
  }
  if (integer && conversion != 'c' && length == "l") {
    return 'l';
  }
  if (floating && (length.empty() || length == "l")) {
    return 'f';
  }
  if (conversion == 's' && length.empty()) {
    return 's';
  }
  return 0;
}

} // namespace

bool format_matches(std::string_view format, std::string_view kinds) {
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    ++i;
    if (i < format.size() && format[i] == '%') {
      ++i;
      continue;
    }
    while (i < format.size() && flag_chars.find(format[i]) != std::string_view::npos) {
      ++i;
    }
    if (!skip_number(format, i)) {
      return false;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!skip_number(format, i)) {
        return false;
      }
    }
    const std::size_t length_start = i;
    while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos) {
      ++i;
    }
    if (i >= format.size()) {
      return false; // a conversion cut off by the end of the text
    }
    const char kind = conversion_kind(format.substr(length_start, i - length_start), format[i]);
    ++i;
    if (kind == 0 || used >= kinds.size() || kinds[used] != kind) {
      return false;
    }
    ++used;
  }
  return used == kinds.size();
}

int format_checked(std::span<char> out, std::string_view kinds, const char* format, ...) {
  if (out.empty()) {
    return 0;
  }
  if (format == nullptr || !format_matches(format, kinds)) {
    return static_cast<int>(copy_bounded(out, format ? format : ""));
  }
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  if (wanted < 0) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<int>(std::strlen(out.data()));
}

std::size_t copy_bounded(std::span<char> out, std::string_view text) {
  if (out.empty()) {
    return 0;
  }
  const std::size_t n = text.size() < out.size() - 1 ? text.size() : out.size() - 1;
  std::memcpy(out.data(), text.data(), n);
  out[n] = '\0';
  return n;
}
