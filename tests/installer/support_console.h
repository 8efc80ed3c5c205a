// A front end for the installer's tests: it behaves as the console front
// end does (messages on standard error, questions through the system
// message box) and also plays a script of input codes and keeps a
// transcript of what it was asked to show.
#pragma once

#include <string>
#include <vector>

// Installs a fresh recording front end: empty script and transcript, no
// progress bar, the cursor shown, the failure count at 0.
void console_reset();
// Codes returned by the next input passes, one each; -1 entries are idle
// passes. Once they are used up every pass returns -1.
void console_script_input(std::vector<int> codes);
// Everything shown, in order: "message: <text>", "question: <text>",
// "progress: created <empty> <full>", "progress: failed",
// "progress: destroyed".
const std::vector<std::string>& console_transcript();
// The last range given to the progress bar.
struct ConsoleProgress {
  bool exists = false;
  double start = 0.0;
  double end = 0.0;
};
ConsoleProgress console_progress();
