// The checked formatting of settings texts lives with the data layer, where
// the window system's start-up messages use it too.
#pragma once

#include "foundation/text_format.h"
