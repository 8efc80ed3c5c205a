/*
 * Loads host shared libraries named by Windows paths and looks up their symbols. library_load
 * resolves and checks the path, then wraps the dlopen handle in a heap Library that the caller
 * passes to library_symbol and finally to library_free, which closes the handle and deletes the
 * wrapper.
 */
#include "os/library.h"

#include <dlfcn.h>

#include <string>

#include "os/error.h"
#include "os/posix/backend.h"

namespace os {

struct Library {
  void* handle;
};

Library* library_load(std::string_view win_path) {
  const std::optional<HostTarget> target = host_target(win_path);
  if (!target) {
    return nullptr;
  }
  if (!target->exists) {
    set_not_found(*target);
    return nullptr;
  }
  // A path with a slash makes dlopen take the file itself, never a search.
  void* handle = dlopen(target->host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror gives the loader's reason, which is added to the message only when present.
    const char* why = dlerror();
    set_last_error(Error::bad_exe_format, Errno::exec_format,
                   target->full + " cannot be loaded as a library" + (why ? std::string(": ") + why : ""));
    return nullptr;
  }
  clear_last_error();
  return new Library{handle};
}

void* library_symbol(Library* library, const char* name) {
  if (library == nullptr || name == nullptr) {
    return nullptr;
  }
  return dlsym(library->handle, name);
}

void library_free(Library* library) {
  if (library != nullptr) {
    dlclose(library->handle);
    delete library;
  }
}

} // namespace os
