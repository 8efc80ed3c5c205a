// The graphics tests' font files and throw-away machine.
#include "graphics/support_fonts.cpp"
