// Windows code page 1252: the Unicode code point of each byte.
#pragma once

#include <cstdint>

// 0 for the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D); every other byte maps to its character (0x00..0x7F and
// 0xA0..0xFF to the same number).
std::uint32_t cp1252_to_unicode(std::uint8_t code);
