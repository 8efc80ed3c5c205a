// Decodes arbitrary bytes as an LZSS stream (the first two bytes give the
// output capacity) into a buffer of exactly that capacity, and checks the
// result against the plain reference decoder: same bytes, every time.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/lzss.h"
#include "tests/common/reference_lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const std::size_t capacity = (std::size_t{data[0]} << 8) | data[1];
  const std::span<const std::uint8_t> packed(data + 2, size - 2);
  std::vector<std::uint8_t> out(capacity);
  const std::size_t n = lzss_unpack_memory(packed, out.data(), out.size());
  if (n > capacity)
    std::abort();
  out.resize(n);
  if (out != test_support::reference_lzss_decode(packed, capacity))
    std::abort();
  // A second call starts from the same dictionary, whatever the first left.
  std::vector<std::uint8_t> again(capacity, 0xA5);
  again.resize(lzss_unpack_memory(packed, again.data(), again.size()));
  if (again != out)
    std::abort();
  return 0;
}
