/*
 * Holds the single shared installer state and resets it to its defaults.
 */
#include "installer/state.h"

InstallerState installer;

void installer_state_reset() {
  installer = InstallerState{};
}

void installer_set_text(std::string& field, std::string_view value) {
  field.assign(value.substr(0, INSTALLER_TEXT_MAX));
}
