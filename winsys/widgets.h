// Text fields, the edit box, the status bar and value displays that are
// placed in windows.
#pragma once

// Removes the text fields and value displays of a window that is being
// deleted.
void widget_remove_window(int window);
// Runs every registered value display once.
void win_run_updates();
