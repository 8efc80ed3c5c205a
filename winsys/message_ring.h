// The message windows the dialogs keep on screen for a while. The window
// system starts and stops their support with itself.
#pragma once

void msg_ring_start();
void msg_ring_stop();
