// Takes arbitrary bytes apart as a shortcut file. A link the reader accepts
// must hold only what the bytes could carry, and must read the same twice.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "os/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that the sanitizer sees any read past the end.
  const std::vector<std::uint8_t> bytes(data, data + size);
  os::ShellLink link;
  if (!os::shell_link_parse(bytes, link)) {
    return 0;
  }
  const std::size_t text = link.description.size() + link.relative_path.size() + link.working_dir.size() +
                           link.arguments.size() + link.icon_path.size();
  if (size < os::LINK_HEADER_SIZE || text > size || link.target.size() > size ||
      link.id_list_path.size() > size) {
    std::abort();
  }
  os::ShellLink again;
  if (!os::shell_link_parse(bytes, again) || again.target != link.target ||
      again.description != link.description || again.icon_index != link.icon_index) {
    std::abort();
  }
  return 0;
}
