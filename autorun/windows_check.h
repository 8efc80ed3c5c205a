// What the menu needs to know about the Windows it runs on: the class of
// the system, the service-pack test and whether an installation may start.
#pragma once

#include <string_view>

#include "os/version.h"

// os_class: 1 Win32s, 2 the Windows 95 family, 3 Windows NT before 4,
// 4 Windows NT 4, 5 Windows NT 5 or later, 0 any other platform.
int os_class(const os::VersionInfo& version);
// The machine's class; 0 when the version cannot be read.
int os_class_now();
// The machine's service-pack text ("" when the version cannot be read).
std::string os_service_pack_now();

// Whether the service-pack text is at least "Service Pack 3", compared
// character by character without regard to ASCII case (so "Service Pack 10"
// is not).
bool service_pack_at_least_3(std::string_view text);

// The outcome of the checks before an installation starts.
enum class InstallCheck { pass, invalid_os, need_nt_sp3, no_admin_rights };

// `nt_supported`: [General] SupportNT is "yes". The administrator test
// counts only on Windows NT 4.
InstallCheck install_check(int os_class, bool nt_supported, std::string_view service_pack,
                           bool administrator);
