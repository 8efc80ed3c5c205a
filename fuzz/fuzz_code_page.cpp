// Arbitrary bytes as host text (UTF-8, maybe malformed) and as ANSI text,
// checking what the conversions promise: ANSI survives every round trip,
// valid UTF-8 survives UTF-16 and back, malformed UTF-8 never makes more
// characters than it has bytes, and ANSI from host text has one byte per
// character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "os/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As ANSI text.
  const std::u16string units = os::utf16_from_ansi(bytes);
  if (units.size() != bytes.size() || os::ansi_from_utf16(units) != bytes)
    std::abort();
  const std::string host = os::host_text_from_ansi(bytes);
  if (!os::utf8_valid(host) || os::ansi_from_host_text(host) != bytes || os::utf8_from_ansi(bytes) != host)
    std::abort();

  // As host text.
  const std::u16string from_utf8 = os::utf16_from_utf8(bytes);
  if (from_utf8.size() > bytes.size())
    std::abort();
  const std::string back = os::utf8_from_utf16(from_utf8);
  if (!os::utf8_valid(back) || (os::utf8_valid(bytes) && back != bytes))
    std::abort();
  const std::string ansi = os::ansi_from_host_text(bytes);
  if (ansi.size() > bytes.size() || (os::utf8_valid(bytes) && ansi != os::ansi_from_utf8(bytes)))
    std::abort();
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < bytes.size(); ++characters) {
    const std::size_t before = pos;
    if (!os::utf8_next(bytes, pos)) {
      if (pos != before)
        std::abort();
      ++pos; // a byte that starts no character stands for itself
    }
  }
  if (ansi.size() != characters)
    std::abort();
  return 0;
}
