// setup: the disc's installer stub. On the Windows 95 family it starts the
// graphical installer "grinstall.exe" (found beside this program first) and
// waits until it has ended; on every other platform it says that this
// version of Windows is not supported. It takes no arguments, and its exit
// status is always 0.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "os/error.h"
#include "os/machine.h"
#include "os/message_box.h"
#include "os/process.h"
#include "os/version.h"

namespace {

constexpr int STRING_NOT_SUPPORTED = 1;
constexpr int STRING_CAPTION = 2;
constexpr std::size_t STRING_BUFFER_SIZE = 512;

struct StringEntry {
  int id;
  std::string_view text;
};

// The program's string table (English, language 1033).
constexpr std::array<StringEntry, 2> STRING_TABLE{{
    {STRING_NOT_SUPPORTED, "Sorry, this version of Windows is not supported by this product."},
    {STRING_CAPTION, "Setup"},
}};

constexpr std::string_view INSTALLER_COMMAND_LINE = "grinstall.exe";

// LoadString: the entry's text, cut to fit the buffer with its terminator;
// empty for an id the table does not hold.
std::string_view load_string(int id, std::array<char, STRING_BUFFER_SIZE>& buffer) {
  for (const StringEntry& entry : STRING_TABLE) {
    if (entry.id == id) {
      const int length = std::snprintf(buffer.data(), buffer.size(), "%.*s",
                                       static_cast<int>(entry.text.size()), entry.text.data());
      return {buffer.data(), length < 0 ? 0 : std::min<std::size_t>(length, buffer.size() - 1)};
    }
  }
  buffer[0] = '\0';
  return {};
}

void run_installer() {
  os::Process installer;
  // A failed start ends the stub quietly: the user sees nothing.
  if (os::process_create(INSTALLER_COMMAND_LINE, {}, installer) != 0) {
    return;
  }
  // Waits without a time limit; the installer's exit code is not used.
  os::process_wait(installer);
}

void refuse_platform() {
  std::array<char, STRING_BUFFER_SIZE> text{};
  std::array<char, STRING_BUFFER_SIZE> caption{};
  const std::string_view message = load_string(STRING_NOT_SUPPORTED, text);
  os::message_box(message, load_string(STRING_CAPTION, caption), os::BOX_ICONERROR);
}

} // namespace

int main() {
  // Windows always answers GetVersionEx; here the machine can be unusable
  // or name a version nobody knows. Neither is this product's to refuse, so
  // the stub only says what went wrong and ends as it always does.
  if (os::machine_start() != 0) {
    std::fprintf(stderr, "setup: the Windows machine cannot be used: %s\n", os::last_error_text().c_str());
    return 0;
  }
  os::VersionInfo version;
  version.size = 148;
  if (!os::version_get(version)) {
    std::fprintf(stderr, "setup: cannot tell which version of Windows this is: %s\n",
                 os::last_error_text().c_str());
    return 0;
  }
  if (version.platform == os::Platform::windows) {
    run_installer();
  } else {
    refuse_platform();
  }
  return 0;
}
