/*
 * Keeps the mutex handed over by the entry, and closes it at most once, forgetting it after
 * closing.
 */
#include "platform/startup_mutex.h"

namespace {

os::Mutex* startup_mutex = nullptr;

} // namespace

void app_set_startup_mutex(os::Mutex* mutex) {
  startup_mutex = mutex;
}

void app_startup_mutex_close() {
  if (startup_mutex == nullptr)
    return;
  os::mutex_close(*startup_mutex);
  startup_mutex = nullptr;
}
