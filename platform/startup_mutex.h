// The program's start-up mutex: taken by the program's entry to keep a
// second copy from starting, and closed by the window system's start, after
// which the title mutex guards the running program.
#pragma once

#include "os/mutex.h"

// Hands the mutex over (the entry keeps the record alive); null forgets it.
void app_set_startup_mutex(os::Mutex* mutex);
// Closes the mutex handed over, if any, and forgets it.
void app_startup_mutex_close();
