// Reads arbitrary bytes as a text-mode file, checking the result against a
// plain reading of the runtime's rule (CR LF is LF, Ctrl-Z ends the file),
// whole and one character at a time, and that text written in text mode
// reads back unchanged up to its first Ctrl-Z.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/support_temp_machine.h"
#include "os/file.h"
#include "os/machine.h"

namespace {

bool start_prefix() {
  return fuzz_support::machine_root() != nullptr;
}

std::string expected_text(std::string_view disk) {
  std::string out;
  for (std::size_t i = 0; i < disk.size() && disk[i] != '\x1a'; ++i) {
    if (disk[i] == '\r' && i + 1 < disk.size() && disk[i + 1] == '\n')
      continue;
    out += disk[i];
  }
  return out;
}

bool put(std::string_view bytes, const char* mode) {
  os::File* file = os::file_open("C:\\fuzz.txt", mode);
  if (file == nullptr)
    return false;
  const bool written = os::file_write(bytes.data(), 1, bytes.size(), *file) == bytes.size();
  return os::file_close(file) == 0 && written;
}

std::string read_whole() {
  os::File* file = os::file_open("C:\\fuzz.txt", "r");
  if (file == nullptr)
    std::abort();
  std::string out(4096 * 2 + 16, '\0');
  out.resize(os::file_read(out.data(), 1, out.size(), *file));
  os::file_close(file);
  return out;
}

std::string read_by_char() {
  os::File* file = os::file_open("C:\\fuzz.txt", "rt");
  if (file == nullptr)
    std::abort();
  std::string out;
  for (int c = os::file_getc(*file); c != -1; c = os::file_getc(*file))
    out += static_cast<char>(c);
  os::file_close(file);
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = start_prefix();
  if (!ready)
    std::abort();
  if (size > 4096)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (!put(bytes, "wb"))
    std::abort();
  const std::string expected = expected_text(bytes);
  if (read_whole() != expected || read_by_char() != expected)
    std::abort();

  if (!put(bytes, "w"))
    std::abort();
  if (read_whole() != bytes.substr(0, bytes.find('\x1a')))
    std::abort();
  return 0;
}
