// ASCII case, independent of the C locale: Windows matches file names,
// registry keys and setting names this way, and so does every text
// comparison of the programs. Bytes outside A-Z and a-z are never changed.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool ascii_is_letter(char c) {
  return ascii_upper(c) >= 'A' && ascii_upper(c) <= 'Z';
}

// Below, equal to or above 0 as `a` sorts before, with or after `b` once
// both are in lower case (the order of _stricmp); bytes compare unsigned.
constexpr int ascii_compare_ignoring_case(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(ascii_lower(a[i]));
    const auto y = static_cast<unsigned char>(ascii_lower(b[i]));
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_compare_ignoring_case(a, b) == 0;
}

} // namespace os
