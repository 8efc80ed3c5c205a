// Builds the installer's argument list from arbitrary command lines and
// reads the unattended options out of it, checking what both promise: no
// word is empty or holds white space, joining the words and splitting again
// gives them back (in ANSI), and the options account only for words of the
// list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "grinstall/arg_list.h"
#include "grinstall/unattended_options.h"
#include "os/code_page.h"

namespace {

bool holds_white_space(std::string_view word) {
  return word.find_first_of(" \t\n\v\f\r") != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> args = arg_list_build("D:\\grinstall.exe", line);
  std::vector<const char*> argv;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && (args[i].empty() || holds_white_space(args[i]))) {
      std::abort();
    }
    argv.push_back(args[i].c_str());
  }
  // The words as a POSIX start-up hands them over are the host's text; the
  // list built from them holds each word in ANSI.
  std::vector<std::string> ansi_args;
  for (const std::string& arg : args) {
    ansi_args.push_back(ansi_args.empty() ? arg : os::ansi_from_host_text(arg));
  }
  if (arg_list_build(args[0], command_line_from_argv(static_cast<int>(argv.size()), argv.data())) !=
      ansi_args) {
    std::abort();
  }

  const UnattendedOptions options = unattended_options_parse(args);
  if (options.installer_arg_count < 1 || options.installer_arg_count > args.size()) {
    std::abort();
  }
  if (options.dir && options.installer_arg_count == args.size()) {
    std::abort();
  }
  if (options.dir && options.dir->size() > line.size()) {
    std::abort();
  }
  return 0;
}
