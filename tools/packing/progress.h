// A one-line progress bar on standard error, drawn only when that is a
// terminal, so that logs and pipes stay clean.
#pragma once

#include <cstddef>
#include <string>

class ProgressBar {
public:
  explicit ProgressBar(std::string verb);
  ~ProgressBar();
  void update(std::size_t done, std::size_t total, const std::string& item);

private:
  std::string verb_;
  bool active_;
  bool drawn_ = false;
};
