// Splits arbitrary command lines, then checks that quoting the arguments it
// found and splitting again gives the same arguments back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "os/process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args = os::command_line_split(line);
  if (args.empty()) {
    return 0;
  }
  args[0] = "prog";
  std::string rebuilt = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    rebuilt += ' ';
    rebuilt += os::command_line_quote(args[i]);
  }
  if (os::command_line_split(rebuilt) != args) {
    std::abort();
  }
  return 0;
}
