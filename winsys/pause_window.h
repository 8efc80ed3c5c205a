// The "Paused" window the pause key opens: a small modal window on top with
// a "Done" button that yields KEY_ESCAPE, which ends the pause.
#pragma once

// The window's id, or -1.
int pause_window_create();
void pause_window_delete(int window);
