#include "installer/screens.h"

#include "foundation/debug.h"
#include "installer/installing.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "winsys/named_window.h"

int screen_installing() {
  installer.screen_result = SCREEN_RUNNING;
  const char* background = settings_text("Installing", "Background");
  if (background != nullptr && background[0] != '\0') {
    dbg_print("Loading screen, %s ...\n", background);
    named_win_show_picture(background, nullptr);
  }
  installer.screen_result = installing_screen_result(installing_run());
  return installer.screen_result;
}
