// The installing screen's work after its picture: the cursor hidden for
// the copy, the transfer, then (unless the user cancelled it) the registry
// entries, the Start-menu shortcuts and the uninstaller, the uninstall log
// closed, and a cancelled installation rolled back from that log. Every
// front end runs this one sequence: the full-screen installing screen, the
// unattended run and the tests. The user cancels through the front end's
// input pass (Escape answered with yes), never from outside the sequence.
#pragma once

enum class InstallingOutcome { completed, cancelled };

struct InstallingResult {
  InstallingOutcome outcome = InstallingOutcome::completed;
  // After a cancel: the files and directories the rollback could not
  // remove (0 when it removed everything, or found no log).
  int not_removed = 0;
};

// Runs the sequence for the destination and install type the install
// panel chose (the uninstall log open). A step that fails shows its own
// message and the sequence goes on; only a cancel changes the outcome.
InstallingResult installing_run();

// The installing screen's result for an outcome: SCREEN_QUIT after a
// cancel, else SCREEN_GO_ON.
int installing_screen_result(const InstallingResult& result);
