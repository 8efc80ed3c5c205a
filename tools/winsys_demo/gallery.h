// The gallery page of winsys_demo (option -gallery).
#pragma once

// Runs the gallery until Escape; `set_palette` sets the demo's palette.
// 0, or 1 when the window system cannot start.
int gallery_run(void (*set_palette)());
