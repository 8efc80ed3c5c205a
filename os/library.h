// Libraries loaded at run time (LoadLibrary, GetProcAddress, FreeLibrary).
// A library is named by its Windows path ("D:\DIRECTX\dsetup.dll"); on this
// host the file under that name is a native shared object, so a disc can
// carry a library that keeps its Windows file name.
#pragma once

#include <string_view>

namespace os {

struct Library; // opaque

// Loads the library; null with the last error (file not found, or bad
// executable format for a file that is not a loadable library).
Library* library_load(std::string_view win_path);
// The address of an exported function, or null when the library has no
// such export.
void* library_symbol(Library* library, const char* name);
// Unloads; null is accepted.
void library_free(Library* library);

} // namespace os
