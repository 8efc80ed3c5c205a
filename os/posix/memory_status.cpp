// GlobalMemoryStatus from the host's page counts.
#include "os/version.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace os {

namespace {

// A 32-bit program that is not large-address-aware sees at most 2 GB.
constexpr std::uint64_t MEMORY_CAP = 0x7FFFFFFF;

} // namespace

std::uint32_t memory_total_physical() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0)
    return 0;
  std::uint64_t total = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  return static_cast<std::uint32_t>(std::min(total, MEMORY_CAP));
}

} // namespace os
