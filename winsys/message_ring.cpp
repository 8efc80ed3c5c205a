#include "winsys/message_ring.h"

// The timed message ring comes with the dialogs; until then there is
// nothing to start or to close.
void msg_ring_start() {}
void msg_ring_stop() {}
