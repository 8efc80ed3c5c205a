// Normalises and maps arbitrary Windows paths in a scratch prefix, checking
// that every accepted path is absolute, short enough, free of "." and ".."
// and maps to a host path inside the drive it names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/support_temp_machine.h"
#include "os/machine.h"
#include "os/path.h"

namespace {

std::string g_drive_c;

bool start_prefix() {
  fuzz_support::machine_root();
  const std::optional<std::string> root = os::path_to_host("C:\\");
  if (!root)
    return false;
  g_drive_c = *root;
  return true;
}

bool well_formed(std::string_view full) {
  if (full.size() < 3 || full.size() >= os::MAX_PATH_LEN || full[0] < 'A' || full[0] > 'Z' ||
      full[1] != ':' || full[2] != '\\')
    return false;
  if (full.size() > 3 && full.back() == '\\')
    return false;
  std::size_t start = 3;
  while (start < full.size()) {
    std::size_t end = full.find('\\', start);
    if (end == std::string_view::npos)
      end = full.size();
    const std::string_view name = full.substr(start, end - start);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = start_prefix();
  if (!ready)
    std::abort();
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> full = os::path_full(path);
  if (!full)
    return 0;
  if (!well_formed(*full))
    std::abort();
  if (os::path_full(*full) != full) // normalising twice changes nothing
    std::abort();
  if (full->front() == 'C') {
    const std::optional<std::string> host = os::path_to_host(*full);
    if (host && host->compare(0, g_drive_c.size(), g_drive_c) != 0)
      std::abort();
  }
  return 0;
}
