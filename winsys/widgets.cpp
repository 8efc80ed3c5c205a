// Placeholder until the text fields and value displays arrive: a window
// has none to remove and there are no displays to run.
#include "winsys/widgets.h"

void widget_remove_window(int) {}

void win_run_updates() {}
