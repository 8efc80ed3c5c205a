// Reads arbitrary bytes as the menu's icon file and as a program file's
// version resource; an icon that loads has four bytes per pixel of a size
// its directory can describe.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "autorun/file_version.h"
#include "autorun/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto icon = icon_parse(bytes)) {
    if (icon->width <= 0 || icon->height <= 0 || icon->width > 256 || icon->height > 256 ||
        icon->rgba.size() != static_cast<std::size_t>(icon->width) * icon->height * 4) {
      std::abort();
    }
  }
  // The same bytes as a PE image: whatever comes back, nothing is read
  // outside them (the sanitizers watch).
  (void)pe_product_version(bytes);
  return 0;
}
