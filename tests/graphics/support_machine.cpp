// The foundation tests' throw-away Wine prefix, for pictures read through
// the archive layer's plain-file streams.
#include "foundation/support_temp_machine.cpp"
