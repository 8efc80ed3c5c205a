// The foundation tests' hand-made archive images, for pictures read from
// archive members.
#include "foundation/support_archive.cpp"
