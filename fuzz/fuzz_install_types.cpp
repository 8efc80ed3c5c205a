// Reads arbitrary bytes as an install type's list file, line by line as the
// installer does, and uses its first line as the type's FullName format.
// Over-long lines, quotes without their partner and formats with any
// conversions must give a clean result that stays inside its buffers.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/archive.h"
#include "fuzz/support_temp_machine.h"
#include "installer/list_file.h"
#include "installer/text_format.h"
#include "os/path.h"

namespace {

bool ready() {
  fuzz_support::machine_root();
  // A database without archive serves the plain files of the current
  // directory.
  return os::dir_set_current("C:\\") == 0 && arc_open(nullptr, nullptr, "") >= 0;
}

void check_line(const std::string& text) {
  if (text.size() > LIST_LINE_MAX)
    std::abort();
  const ListLine line = parse_list_line(text);
  switch (line.kind) {
  case ListLineKind::file:
    if (line.source.size() > text.size() || line.target.size() > text.size())
      std::abort();
    break;
  case ListLineKind::unclosed_quote:
    if (!std::string_view(text).ends_with(line.unclosed))
      std::abort();
    break;
  case ListLineKind::size:
  case ListLineKind::directory:
  case ListLineKind::other:
    break;
  }
}

void check_full_name(const std::string& format) {
  std::array<char, 81> full_name{};
  full_name.back() = 'x';
  const int length = format_checked(std::span(full_name).first(80), "f", format.c_str(), 1234567.0 * 1.13e-6);
  if (length < 0 || length >= 80 || std::strlen(full_name.data()) != static_cast<std::size_t>(length) ||
      full_name.back() != 'x')
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = ready();
  if (!started)
    std::abort();
  fuzz_support::put_file("fuzz.lst", data, size);
  ArchiveFile* list = afile_open("fuzz.lst", "rt");
  if (list == nullptr)
    std::abort();
  std::string text;
  bool first = true;
  for (ListRead read = list_read_line(list, text); read != ListRead::end; read = list_read_line(list, text)) {
    check_line(text);
    if (first)
      check_full_name(text);
    first = false;
  }
  afile_close(list);
  return 0;
}
