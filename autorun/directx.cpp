/*
 * Binds the DirectX setup library from a folder on the disc, tests whether the DirectX version the
 * settings name is present, and maps setup results to [Strings] keys. directx_bind fills the
 * DirectXLibrary that directx_installed uses for the Version 5 test; directx_unbind releases it.
 */
#include "autorun/directx.h"

#include <array>
#include <string>

#include "autorun/file_version.h"
#include "os/library.h"
#include "os/path.h"

namespace {

struct MinimumVersion {
  const char* file;
  std::uint32_t minor;
  std::uint32_t build;
};

// The files of DirectX 3 and the least product version of each.
constexpr std::array<MinimumVersion, 6> DIRECTX3_FILES{{
    {"ddraw.dll", 4, 68},
    {"d3dim.dll", 4, 68},
    {"dsound.dll", 4, 68},
    {"dplayx.dll", 4, 68},
    {"dinput.dll", 4, 68},
    {"d3drgbxf.dll", 4, 70},
}};

struct ResultKey {
  int result;
  const char* key;
};

constexpr std::array<ResultKey, 14> RESULT_KEYS{{
    {0, "DXSuccess"},
    {1, "DXRestart"},
    {-1, "DXBadWindowsVersion"},
    {-2, "DXSourceFileNotFound"},
    {-3, "DXBadSourceSize"},
    {-4, "DXBadSourceTime"},
    {-5, "DXNoCopy"},
    {-6, "DXOutOfDiskSpace"},
    {-7, "DXCantFindInf"},
    {-8, "DXCantFindDir"},
    {-9, "DXInternal"},
    {-11, "DXUnknownOS"},
    {-12, "DXUserHitCancel"},
    {-13, "DXNotPreinstalledOnNT"},
}};

} // namespace

bool directx_bind(std::string_view directory, DirectXLibrary& out) {
  // Cleared first, so any failure leaves `out` empty. A library without DirectXSetupA is freed
  // again, while a missing DirectXSetupGetVersion is allowed.
  out = {};
  const std::string path = std::string(directory) + "\\dsetup.dll";
  os::Library* library = os::library_load(path);
  if (library == nullptr) {
    return false;
  }
  const auto setup = reinterpret_cast<DirectXSetupFn>(os::library_symbol(library, "DirectXSetupA"));
  if (setup == nullptr) {
    os::library_free(library);
    return false;
  }
  out.library = library;
  out.setup = setup;
  out.get_version =
      reinterpret_cast<DirectXGetVersionFn>(os::library_symbol(library, "DirectXSetupGetVersion"));
  return true;
}

void directx_unbind(DirectXLibrary& library) {
  os::library_free(library.library);
  library = {};
}

bool directx3_installed(std::string_view system_directory) {
  // Every file must exist and reach its minimum, compared by minor, then build, with major and
  // release ignored: 4.68 passes for ddraw.dll, while d3drgbxf.dll at 4.69 fails.
  for (const MinimumVersion& wanted : DIRECTX3_FILES) {
    const auto version = file_product_version(std::string(system_directory) + "\\" + wanted.file);
    if (!version) {
      return false;
    }
    const std::uint32_t minor = version->most & 0xFFFF;
    const std::uint32_t build = version->least & 0xFFFF;
    if (minor < wanted.minor || (minor == wanted.minor && build < wanted.build)) {
      return false;
    }
  }
  return true;
}

bool directx_installed(int version, const DirectXLibrary& library) {
  if (version == 5) {
    std::uint32_t got_version = 0;
    std::uint32_t revision = 0;
    // Without the version entry point, or when it returns 0, Version 5 counts as not installed.
    return library.get_version != nullptr && library.get_version(&got_version, &revision) != 0 &&
           (got_version & 0xFFFF) == 5 && (revision & 0xFFFF) == 155;
  }
  if (version == 3) {
    return directx3_installed(os::windows_directory() + "\\system32");
  }
  return false;
}

const char* directx_result_key(int result) {
  for (const ResultKey& entry : RESULT_KEYS) {
    if (entry.result == result) {
      return entry.key;
    }
  }
  // Results without an entry, such as -10, report DXUnknown.
  return "DXUnknown";
}
