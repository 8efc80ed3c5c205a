#include "installer/installing.h"

#include "installer/front_end.h"
#include "installer/registry_entries.h"
#include "installer/shortcuts.h"
#include "installer/state.h"
#include "installer/transfer.h"
#include "installer/uninstall_log.h"

InstallingResult installing_run() {
  const FrontEnd& fe = front_end();
  fe.cursor_hide();
  const TransferOutcome transfer = transfer_files();
  fe.cursor_show();

  InstallingResult result;
  if (transfer == TransferOutcome::cancelled) {
    result.outcome = InstallingOutcome::cancelled;
  } else {
    install_registry_entries();
    create_start_menu_shortcuts();
    copy_uninstaller();
  }
  // The log goes to the destination either way: the rollback reads it
  // there, and a completed installation leaves it for the uninstaller.
  ulog_close();
  if (result.outcome == InstallingOutcome::cancelled) {
    result.not_removed = rollback_from_log();
  }
  return result;
}

int installing_screen_result(const InstallingResult& result) {
  return result.outcome == InstallingOutcome::cancelled ? SCREEN_QUIT : SCREEN_GO_ON;
}
