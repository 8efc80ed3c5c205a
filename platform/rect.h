// A screen or buffer rectangle; all four edges are inclusive, so the
// 640x480 screen is {0, 0, 639, 479}.
#pragma once

struct Rect {
  int left;
  int top;
  int right;
  int bottom;
};
