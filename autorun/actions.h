// What the menu's buttons do.
#pragma once

struct AutorunWindow;

// Runs the action of a command ID (ID_*); an action that ends the menu sets
// window.closing.
void autorun_command(AutorunWindow& window, int id);

// The parts of the actions, for the buttons and for each other.
void autorun_install(AutorunWindow& window);
void autorun_install_directx(AutorunWindow& window);
void autorun_play(AutorunWindow& window, bool second);

// What a restart of Windows does on this machine: the request is told on
// standard error; the host is never restarted.
void autorun_restart_windows();
