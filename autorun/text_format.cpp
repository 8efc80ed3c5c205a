/*
 * Builds a message by copying the format once, expanding only %s and %%.
 */
#include "autorun/text_format.h"

std::string text_format(std::string_view format, std::initializer_list<std::string_view> arguments) {
  std::string out;
  auto next = arguments.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == '%')) {
      if (format[i + 1] == '%') {
        out += '%';
      } else if (next != arguments.end()) {
        out += *next++;
      }
      // Skipping the character after % makes "%%s" give "%s" rather than an argument.
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}
