// The program's own mouse cursor, drawn straight onto the display: the
// windows under the cursor's rectangle are composed into a small drawing
// buffer, the shape's opaque pixels laid over them, and the result copied to
// the screen through the cursor blitter. Position, hidden flag and hot spot
// live with the mouse (platform/mouse.h); the shape lives here.
#pragma once

#include <cstdint>

#include "platform/rect.h"

#include "foundation/config.h"

// The window system's part: composes the windows covering `rect` (the
// cursor's screen rectangle, which may reach past the screen's edges) into
// `buffer`, rect-sized, rows `width` bytes apart. Absent, the buffer is left
// as the previous drawing left it (zero when new).
using CursorComposeFn = void (*)(std::uint8_t* buffer, int width, int height, const Rect& rect);
void pointer_set_compose(CursorComposeFn compose);

// The shape: `image` is not copied and must stay valid while it is the
// shape; rows `pitch` bytes apart; pixels equal to `transparent` are not
// drawn. The hot spot keeps its place on screen. A null image installs the
// built-in 8 x 8 cursor (hot spot (1, 1), transparent color_table[0]) and
// ignores the other arguments. 0, or -1 when a new drawing buffer cannot be
// allocated (the shape stays as it was).
int pointer_set_image(const std::uint8_t* image, int width, int height, int pitch, int hot_x, int hot_y,
                      int transparent);
// Draws the cursor and marks it shown (nothing without a mouse).
void pointer_show();
// Marks it hidden and has the window system redraw its rectangle.
void pointer_hide();

// The installer's cursor: the PCX named by [Startup] Mouse in `settings`
// (null: none), its hot spot the first non-zero pixel; without one, the
// built-in 9 x 15 arrow. Then shows it.
void pointer_image_load(const Config* settings);
// Hides the cursor, returns to the built-in 8 x 8 shape and frees the
// loaded image. Returns 1.
int pointer_image_unload();

// The hot spot of a loaded image: the first non-zero pixel in row-major
// order, (i mod width, i div width); a blank image gives (0, height).
void pointer_find_hot_spot(const std::uint8_t* pixels, int width, int height, int* x, int* y);

// For the platform's cursor hooks (PlatformHooks): colours and installs the
// built-in 8 x 8 cursor (0 or -1), and frees the drawing buffer.
int pointer_install_default();
void pointer_release();

// The shape in force (for tests and the screen dump).
struct PointerShape {
  const std::uint8_t* image;
  int width, height, pitch;
  int hot_x, hot_y;
  int transparent;
};
PointerShape pointer_shape();
