// The platform tests' scriptable device, for the cursor drawn on a screen.
#include "platform/support_fake_device.cpp"
