// winprefix: looks at and prepares the Wine prefix the suite's programs use
// (WINEPREFIX, else ~/.wine; created when missing).
//
//   winprefix info                      prefix, Windows version, drives
//   winprefix drive L HOSTDIR [TYPE]    maps drive L: to HOSTDIR; TYPE is
//                                       hd, cdrom, network, floppy or ramdisk
//   winprefix version NAME              the emulated Windows (win95, nt40, ...)
//   winprefix query HKLM|HKCU KEY [NAME] the key's values, or one of them
//   winprefix link FILE.LNK             what a shortcut points at
//
// Windows paths are given as Windows paths (C:\...). Exit status 0 on
// success, 1 on failure with a message, 2 for a wrong command line.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "os/ascii.h"
#include "os/code_page.h"
#include "os/drive.h"
#include "os/error.h"
#include "os/machine.h"
#include "os/path.h"
#include "os/registry.h"
#include "os/shell_link.h"
#include "os/version.h"

namespace {

namespace fs = std::filesystem;

// Returns exit status 1. The last OS error is read here, so this must follow the failing call with
// no OS call in between.
int fail(std::string_view what) {
  const std::string& why = os::last_error_text();
  std::fprintf(stderr, "winprefix: %.*s%s%s\n", static_cast<int>(what.size()), what.data(),
               why.empty() ? "" : ": ", why.c_str());
  return 1;
}

int usage() {
  std::fprintf(stderr, "usage: winprefix info | drive L HOSTDIR [TYPE] | version NAME |\n"
                       "       query HKLM|HKCU KEY [NAME] | link FILE.LNK\n");
  return 2;
}

// The names match the TYPE words of the drive command; removable drives are shown as floppy.
const char* type_name(os::DriveType type) {
  switch (type) {
  case os::DriveType::removable:
    return "floppy";
  case os::DriveType::fixed:
    return "hd";
  case os::DriveType::remote:
    return "network";
  case os::DriveType::cdrom:
    return "cdrom";
  case os::DriveType::ramdisk:
    return "ramdisk";
  default:
    return "unknown";
  }
}

// Prints drives 3 to 26, C: through Z:, leaving out those with no root or of unknown type.
int info() {
  std::printf("prefix   %s\n", os::machine_prefix().c_str());
  os::VersionInfo version;
  if (os::version_get(version)) {
    // Only the low 16 bits of the build number are printed, and the platform as a number.
    std::printf("windows  %u.%u build %u, platform %u%s%s\n", version.major, version.minor,
                version.build & 0xFFFF, static_cast<unsigned>(version.platform),
                version.service_pack.empty() ? "" : ", ", version.service_pack.c_str());
  } else {
    std::printf("windows  unknown (%s)\n", os::last_error_text().c_str());
  }
  for (int drive = 3; drive <= 26; ++drive) {
    const os::DriveType type = os::drive_type(drive);
    if (type == os::DriveType::no_root || type == os::DriveType::unknown) {
      continue;
    }
    // Drive 3 gives 'A' + 2 = 'C', so "C:\".
    const std::string root = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
    // "?" when the drive's root has no host path.
    const std::string host = os::path_to_host(root).value_or("?");
    os::DiskFreeSpace space;
    const bool has_space = os::drive_free_space(drive, space);
    const unsigned long long free_bytes =
        has_space ? 1ull * space.free_clusters * space.sectors_per_cluster * space.bytes_per_sector : 0;
    std::printf("drive    %s  %-7s %-40s %llu bytes free\n", root.c_str(), type_name(type), host.c_str(),
                free_bytes);
  }
  return 0;
}

int map_drive(std::string_view letter_text, const char* host_dir, std::string_view type) {
  // Accepts "d" or "d:" in either case; anything else is a command-line error.
  if (letter_text.empty() || !os::ascii_is_letter(letter_text[0]) ||
      (letter_text.size() > 1 && letter_text.substr(1) != ":")) {
    return usage();
  }
  const char letter = os::ascii_lower(letter_text[0]);
  if (letter == 'c' || letter == 'z') {
    std::fprintf(stderr, "winprefix: drives C: and Z: belong to the prefix itself\n");
    return 1;
  }
  std::error_code error;
  // Absolute, because a relative symlink target would be resolved from the dosdevices folder and
  // not from the current directory.
  const fs::path target = fs::absolute(host_dir, error);
  if (error || !fs::is_directory(target)) {
    std::fprintf(stderr, "winprefix: %s is not a directory\n", host_dir);
    return 1;
  }
  const fs::path link = fs::path(os::machine_prefix()) / "dosdevices" / (std::string(1, letter) + ":");
  // A missing link is not an error: the create call below clears `error` on success and sets it on
  // its own failure.
  fs::remove(link, error);
  fs::create_directory_symlink(target, link, error);
  if (error) {
    std::fprintf(stderr, "winprefix: cannot make %s: %s\n", link.c_str(), error.message().c_str());
    return 1;
  }
  // Without TYPE the registry is not touched, so an earlier recorded type stays.
  if (!type.empty()) {
    os::RegKey drives;
    bool created = false;
    if (os::reg_create_key(os::reg_root(os::Hive::local_machine), "Software\\Wine\\Drives", drives,
                           created) != os::Error::none ||
        os::reg_set_string(drives, std::string(1, letter) + ":", type) != os::Error::none) {
      return fail("cannot record the drive type");
    }
  }
  std::printf("%c: -> %s%s%.*s\n", os::ascii_upper(letter), target.c_str(), type.empty() ? "" : " as ",
              static_cast<int>(type.size()), type.data());
  return 0;
}

// Writes the version under HKCU and reads it back; a failed read-back exits with 1 although the
// value stays written.
int set_version(std::string_view name) {
  os::RegKey wine;
  bool created = false;
  if (os::reg_create_key(os::reg_root(os::Hive::current_user), "Software\\Wine", wine, created) !=
          os::Error::none ||
      os::reg_set_string(wine, "Version", name) != os::Error::none) {
    return fail("cannot set the version");
  }
  os::VersionInfo version;
  if (!os::version_get(version)) {
    return fail("the version is set but not known");
  }
  return 0;
}

// The registry and the links hold ANSI text; this tool's arguments and
// output are the terminal's.
std::string ansi(std::string_view host) {
  return os::ansi_from_host_text(host);
}
std::string host(std::string_view ansi_text) {
  return os::host_text_from_ansi(ansi_text);
}

// Hive names are matched exactly, in the short or the long form. The key path and value name are
// turned into ANSI before use.
int query(std::string_view hive_name, std::string_view key_path, const char* name) {
  os::Hive hive;
  if (hive_name == "HKLM" || hive_name == "HKEY_LOCAL_MACHINE") {
    hive = os::Hive::local_machine;
  } else if (hive_name == "HKCU" || hive_name == "HKEY_CURRENT_USER") {
    hive = os::Hive::current_user;
  } else {
    return usage();
  }
  os::RegKey key;
  if (os::reg_open_key(os::reg_root(hive), ansi(key_path), key) != os::Error::none) {
    return fail("no such key");
  }
  std::string value;
  if (name != nullptr) {
    if (os::reg_query_string(key, ansi(name), value) != os::Error::none) {
      return fail("no such text value");
    }
    std::printf("%s\n", host(value).c_str());
    return 0;
  }
  std::string value_name;
  // Enumerates by index until the first error. Names from the registry are already ANSI, so they
  // go back unconverted and are converted only for printing. The unnamed default value prints as
  // "@".
  for (std::uint32_t i = 0; os::reg_enum_value(key, i, value_name) == os::Error::none; ++i) {
    const bool text = os::reg_query_string(key, value_name, value) == os::Error::none;
    std::printf("%s = %s\n", value_name.empty() ? "@" : host(value_name).c_str(),
                text ? host(value).c_str() : "(not text)");
  }
  return 0;
}

int show_link(const char* path) {
  os::ShellLink link;
  // The path is turned into ANSI, the form the shortcut loader reads.
  if (!os::shell_link_load(ansi(path), link)) {
    return fail("not a readable shortcut");
  }
  std::printf("target       %s\narguments    %s\nworking dir  %s\ndescription  %s\nicon         %s,%d\n",
              host(link.target).c_str(), host(link.arguments).c_str(), host(link.working_dir).c_str(),
              host(link.description).c_str(), host(link.icon_path).c_str(), link.icon_index);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // The prefix is started before any command, even a wrong command line.
  if (os::machine_start() != 0) {
    return fail("cannot use the prefix");
  }
  // No command means info.
  const std::string_view command = argc > 1 ? argv[1] : "info";
  // Each command checks its argument count; a wrong count falls through to usage and exit status
  // 2.
  if (command == "info" && argc <= 2) {
    return info();
  }
  if (command == "drive" && (argc == 4 || argc == 5)) {
    return map_drive(argv[2], argv[3], argc == 5 ? argv[4] : "");
  }
  if (command == "version" && argc == 3) {
    return set_version(argv[2]);
  }
  if (command == "query" && (argc == 4 || argc == 5)) {
    // A null name lists every value of the key.
    return query(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  }
  if (command == "link" && argc == 3) {
    return show_link(argv[2]);
  }
  return usage();
}
