// Named mutexes for single-instance checks (CreateMutex). A name is a lock
// file inside the prefix, locked for as long as the holder lives.
#pragma once

#include <string_view>

#include "os/handle.h"

namespace os {

struct Mutex {
  Handle handle = NO_HANDLE;   // NO_HANDLE when closed
  bool already_exists = false; // GetLastError() == ERROR_ALREADY_EXISTS after CreateMutex
};

// Creates or opens the mutex. Returns 0 (out.already_exists set when another
// live process holds the name, the case a single-instance check tests) or -1
// when the lock file cannot be made.
int mutex_create(std::string_view name, Mutex& out);
void mutex_close(Mutex& mutex);

} // namespace os
