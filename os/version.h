// What the machine says about itself: the Windows version it emulates, the
// user's rights and the physical memory.
#pragma once

#include <cstdint>
#include <string>

namespace os {

enum class Platform : std::uint32_t { win32s = 0, windows = 1, nt = 2 };

// OSVERSIONINFOA as GetVersionExA fills it.
struct VersionInfo {
  std::uint32_t size = 148;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  Platform platform = Platform::nt;
  std::string service_pack; // szCSDVersion
};

// Reads HKCU\Software\Wine "Version" (win95, win98, winme, nt351, nt40,
// win2k, winxp, win2003, vista, win7, win8, win81, win10; absent means Wine's
// default, win10) and reports it as that system reports itself to a program
// without a compatibility manifest. An unknown name fails: returns false with
// Error::invalid_parameter and a text naming the value.
bool version_get(VersionInfo& out);

// Whether the user is an administrator (token in the built-in Administrators
// group). Wine's user always is; a prefix can say otherwise with
// HKLM\Software\Wine\DiscSuite "Administrator"="no", so that the refusal can be
// tried.
bool user_is_administrator();

// GlobalMemoryStatus's dwTotalPhys for a 32-bit program that is not
// large-address-aware: the host's physical memory, capped at 0x7FFFFFFF.
std::uint32_t memory_total_physical();

} // namespace os
