// The programs the menu starts, standing in for the real ones in tests. What
// it does depends on the name it was started under:
//   setup      installs the "game" as an installation would: copies itself
//              to C:\GAME\game.exe, ereg.exe, game2.exe and to
//              C:\windows\qvuninst.exe, and writes the App Paths and
//              Uninstall entries of game.exe under the title "Duskfen Test"
//   qvuninst   removes both entries again
//   anything   nothing more
// Every start appends one line to the file named by AUTORUN_TEST_LOG (a host
// path): "<name> cwd=<current directory> args=<arguments joined by blanks>".

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/file.h"
#include "os/machine.h"
#include "os/path.h"
#include "os/registry.h"

namespace {

constexpr const char* APP_PATH = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe";
constexpr const char* UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Duskfen Test";

std::string own_name(const char* argv0) {
  std::string name = argv0;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) {
    name = name.substr(slash + 1);
  }
  if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") {
    name.resize(name.size() - 4);
  }
  return name;
}

void set(const char* key_path, const char* name, const std::string& value) {
  os::RegKey key;
  bool created = false;
  if (os::reg_create_key(os::reg_root(os::Hive::local_machine), key_path, key, created) == os::Error::none) {
    os::reg_set_string(key, name, value);
  }
}

void remove_value(const char* key_path, const char* name) {
  os::RegKey key;
  if (os::reg_open_key(os::reg_root(os::Hive::local_machine), key_path, key) == os::Error::none) {
    os::reg_delete_value(key, name);
  }
}

} // namespace

int main(int argc, char** argv) {
  if (os::machine_start() != 0) {
    return 1;
  }
  const std::string name = own_name(argv[0]);
  if (name == "setup") {
    const std::string self = os::program_path();
    os::dir_create("C:\\GAME");
    // Copied on the host, keeping the execute permission.
    const auto from = os::path_to_host(self);
    for (const char* copy :
         {"C:\\GAME\\game.exe", "C:\\GAME\\ereg.exe", "C:\\GAME\\game2.exe", "C:\\windows\\qvuninst.exe"}) {
      const auto to = os::path_to_host(copy);
      if (from && to) {
        std::filesystem::copy_file(*from, *to, std::filesystem::copy_options::overwrite_existing);
      }
    }
    set(APP_PATH, "", "C:\\GAME\\game.exe");
    set(APP_PATH, "Path", "C:\\GAME");
    set(UNINSTALL, "UninstallString", "C:\\windows\\qvuninst.exe -fC:\\GAME\\uninst.log");
  } else if (name == "qvuninst") {
    remove_value(APP_PATH, "Path");
    remove_value(UNINSTALL, "UninstallString");
  }
  // Written last: a line in the log means the work is done.
  if (const char* log = std::getenv("AUTORUN_TEST_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::string args;
      for (int i = 1; i < argc; ++i) {
        args += (i > 1 ? " " : "") + std::string(argv[i]);
      }
      std::fprintf(file, "%s cwd=%s args=%s\n", name.c_str(), os::dir_get_current().c_str(), args.c_str());
      std::fclose(file);
    }
  }
  return 0;
}
