#include "installer/screens.h"

#include "foundation/debug.h"
#include "installer/front_end.h"
#include "installer/installing.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "winsys/named_window.h"

int screen_installing() {
  installer.screen_result = SCREEN_RUNNING;
  // From here on every message reports a step of the installation that
  // failed; those the panel showed (a destination refused) were answered
  // there.
  front_end_reset_failures();
  const char* background = settings_text("Installing", "Background");
  if (background != nullptr && background[0] != '\0') {
    dbg_print("Loading screen, %s ...\n", background);
    named_win_show_picture(background, nullptr);
  }
  installer.screen_result = installing_screen_result(installing_run());
  return installer.screen_result;
}
