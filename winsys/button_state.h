// What the button files share: drawing one button and the group tables.
// Nothing outside winsys/ includes this header.
#pragma once

#include <cstdint>

#include "platform/rect.h"
#include "winsys/button.h"
#include "winsys/rect_list.h"
#include "winsys/window_manager.h"

// Draws `image` as the button's picture (a checked toggle's up image is its
// down image; a disabled button shows the matching disabled image): into the
// window buffer, or with `redraw` onto the screen through a refresh of its
// rect. `clip` (window-relative) limits the copy. With `sound`, becoming the
// down or the up picture calls the press or release hook.
void button_draw(Button& button, Window& window, std::uint8_t* image, bool redraw, const Rect* clip,
                 bool sound);
