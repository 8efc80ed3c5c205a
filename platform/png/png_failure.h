// libpng's error plumbing, shared by every reader and writer of PNG files:
// libpng reports a fault by calling its error function, which keeps the
// message here and jumps back to the caller's setjmp.
#pragma once

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>

struct PngFailure {
  std::string message;
};

inline void png_failure_error(png_structp png, png_const_charp message) {
  static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}
inline void png_failure_warning(png_structp, png_const_charp) {}

struct PngFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using PngFilePtr = std::unique_ptr<std::FILE, PngFileCloser>;
