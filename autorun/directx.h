// The DirectX setup library on the disc and the test whether the DirectX
// the game needs is present.
#pragma once

#include <cstdint>
#include <string_view>

namespace os {
struct Library;
}

// The flags the menu passes to DirectXSetupA, unchanged.
inline constexpr std::uint32_t DIRECTX_SETUP_FLAGS = 0x10010018;

using DirectXSetupFn = int (*)(void* window, const char* source_dir, std::uint32_t flags);
using DirectXGetVersionFn = int (*)(std::uint32_t* version, std::uint32_t* revision);

struct DirectXLibrary {
  os::Library* library = nullptr;
  DirectXSetupFn setup = nullptr;
  DirectXGetVersionFn get_version = nullptr; // may be absent
};

// Loads "<directory>\dsetup.dll" and finds its entry points: true when it
// loaded and exports DirectXSetupA (the library stays loaded then).
bool directx_bind(std::string_view directory, DirectXLibrary& out);
void directx_unbind(DirectXLibrary& library);

// The installed test for [InstallDX] Version: 5 asks the library for
// version 4.5 revision 155 exactly (low words); 3 reads the product
// versions of the DirectX files in the system directory; any other value
// counts as not installed.
bool directx_installed(int version, const DirectXLibrary& library);
// The Version 3 test against a system directory (Windows path).
bool directx3_installed(std::string_view system_directory);

// The [Strings] key that reports a result of DirectXSetupA.
const char* directx_result_key(int result);
