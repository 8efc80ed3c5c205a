/*
 * Ranks the running Windows into a class number. From that class, the NT support setting, the
 * service-pack text and administrator rights, it decides whether an installation may start.
 */
#include "autorun/windows_check.h"

#include "os/ascii.h"

int os_class(const os::VersionInfo& version) {
  switch (version.platform) {
  case os::Platform::win32s:
    return 1;
  case os::Platform::windows:
    return 2;
  case os::Platform::nt:
    // NT major 3 gives 3, major 4 gives 4, and 5 or above gives 5.
    return version.major < 4 ? 3 : version.major == 4 ? 4 : 5;
  }
  return 0;
}

int os_class_now() {
  os::VersionInfo version;
  return os::version_get(version) ? os_class(version) : 0;
}

std::string os_service_pack_now() {
  os::VersionInfo version;
  return os::version_get(version) ? version.service_pack : std::string();
}

bool service_pack_at_least_3(std::string_view text) {
  return os::ascii_compare_ignoring_case(text, "Service Pack 3") >= 0;
}

InstallCheck install_check(int os_class, bool nt_supported, std::string_view service_pack,
                           bool administrator) {
  if (!nt_supported) {
    // Without NT support, only class 2 passes.
    return os_class == 2 ? InstallCheck::pass : InstallCheck::invalid_os;
  }
  if (os_class == 1 || os_class == 3) {
    return InstallCheck::invalid_os;
  }
  // Classes 0, 2 and 5 reach pass untested. Only class 4 is checked for service pack and
  // administrator rights.
  if (os_class == 4) {
    if (!service_pack_at_least_3(service_pack)) {
      return InstallCheck::need_nt_sp3;
    }
    if (!administrator) {
      return InstallCheck::no_admin_rights;
    }
  }
  return InstallCheck::pass;
}
