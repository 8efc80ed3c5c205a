// Parses arbitrary bytes as a Wine registry file. What parses must come
// back byte for byte, and writing every key and value afresh the way Wine
// does must parse again to the same keys and values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "os/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  os::RegFile file;
  std::string error;
  if (!os::regfile_parse(text, file, error)) {
    if (!error.starts_with("line "))
      std::abort();
    return 0;
  }
  if (os::regfile_serialize(file) != text)
    std::abort();

  std::string fresh = os::regfile_format_header("\\\\Machine");
  for (const os::RegBlock& block : file.blocks) {
    fresh += os::regfile_format_key(block.path, 0);
    for (const os::RegLine& line : block.lines)
      if (line.kind == os::RegLineKind::value)
        fresh += os::regfile_format_value(line.value);
    fresh += '\n';
  }
  os::RegFile again;
  if (!os::regfile_parse(fresh, again, error) || again.blocks.size() != file.blocks.size())
    std::abort();
  for (std::size_t b = 0; b < file.blocks.size(); ++b) {
    if (again.blocks[b].path != file.blocks[b].path)
      std::abort();
    std::size_t next = 0;
    for (const os::RegLine& line : file.blocks[b].lines) {
      if (line.kind != os::RegLineKind::value)
        continue;
      while (next < again.blocks[b].lines.size() &&
             again.blocks[b].lines[next].kind != os::RegLineKind::value)
        ++next;
      if (next == again.blocks[b].lines.size() || !(again.blocks[b].lines[next].value == line.value))
        std::abort();
      ++next;
    }
  }
  return 0;
}
