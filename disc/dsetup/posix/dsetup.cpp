// The sample disc's DirectX setup library, "dsetup.dll": the two entry
// points the autorun calls, with the DirectX version the machine is said to
// have and the result an installation gives read from a text file beside
// the library, "dsetup.txt", so that a disc (or a test) can play every case.
//
// dsetup.txt: one "key=value" a line; "#" starts a comment line; numbers are
// C integers (decimal, 0x hexadecimal, a leading "-" allowed). Missing file
// or keys give the defaults.
//   version=0x00040005   what DirectXSetupGetVersion reports as the version
//                        (high word 4, low word the DirectX version; default
//                        0x00040005)
//   revision=155         the revision it reports (default 155)
//   getversion=ok        "fail": DirectXSetupGetVersion returns 0 and leaves
//                        both out values alone
//   result=0             what DirectXSetupA returns (default 0, success)
//   log=dsetup.log       a file (beside the library unless absolute) to which
//                        every call appends one line: the entry point and its
//                        arguments; no log unless named
//
// Nothing is installed: this library stands in for the real one on a disc
// built for this suite.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Settings {
  long long version = 0x00040005;
  long long revision = 155;
  bool getversion_ok = true;
  long long result = 0;
  std::string log;
};

// The directory of this library, with a trailing slash.
std::string own_directory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&own_directory), &info) == 0 || info.dli_fname == nullptr) {
    return "./";
  }
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool number(const std::string& text, long long& out) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0') {
    return false;
  }
  out = value;
  return true;
}

Settings read_settings() {
  Settings settings;
  const std::string dir = own_directory();
  std::FILE* file = std::fopen((dir + "dsetup.txt").c_str(), "r");
  if (file == nullptr) {
    return settings;
  }
  char line[512];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    const std::string text = trim(line);
    const std::size_t equals = text.find('=');
    if (text.empty() || text[0] == '#' || equals == std::string::npos) {
      continue;
    }
    const std::string key = trim(text.substr(0, equals));
    const std::string value = trim(text.substr(equals + 1));
    if (key == "version") {
      number(value, settings.version);
    } else if (key == "revision") {
      number(value, settings.revision);
    } else if (key == "getversion") {
      settings.getversion_ok = value != "fail";
    } else if (key == "result") {
      number(value, settings.result);
    } else if (key == "log" && !value.empty()) {
      settings.log = value[0] == '/' ? value : dir + value;
    }
  }
  std::fclose(file);
  return settings;
}

void log_call(const Settings& settings, const std::string& line) {
  if (settings.log.empty()) {
    return;
  }
  if (std::FILE* file = std::fopen(settings.log.c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

} // namespace

extern "C" {

// Non-zero on success, with the version and the revision stored.
__attribute__((visibility("default"))) int DirectXSetupGetVersion(std::uint32_t* version,
                                                                  std::uint32_t* revision) {
  const Settings settings = read_settings();
  log_call(settings, "DirectXSetupGetVersion");
  if (!settings.getversion_ok) {
    return 0;
  }
  if (version != nullptr) {
    *version = static_cast<std::uint32_t>(settings.version);
  }
  if (revision != nullptr) {
    *revision = static_cast<std::uint32_t>(settings.revision);
  }
  return 1;
}

// The installation's result code: 0 done, 1 done and Windows must restart,
// negative for the failures.
__attribute__((visibility("default"))) int DirectXSetupA(void* window, const char* source_dir,
                                                         std::uint32_t flags) {
  const Settings settings = read_settings();
  char flag_text[16];
  std::snprintf(flag_text, sizeof flag_text, "0x%08X", static_cast<unsigned>(flags));
  log_call(settings, std::string("DirectXSetupA ") + (window ? "window" : "no-window") + " " +
                         (source_dir ? source_dir : "(null)") + " " + flag_text);
  return static_cast<int>(settings.result);
}

} // extern "C"
