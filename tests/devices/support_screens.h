// Screenshots of the device tests: reading them and comparing the real
// window's with the headless device's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/png/png_file.h"

namespace devices_test {

// The start of a command line that runs a program on a virtual X display.
// The system libraries behind SDL on X keep allocations until the process
// ends, so the leak check is left to the headless runs.
inline constexpr const char* XVFB_RUN =
    "env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s '-screen 0 1024x768x24' ";

// A PNG screenshot as 0xRRGGBB pixels (a failure is reported to the test).
PngImage load(const std::filesystem::path& path);
std::uint32_t at(const PngImage& image, int x, int y);

// The real window shows, pixel for pixel, what the headless device holds,
// apart from the pixels `ignored` names (what follows the wall clock on the
// display but virtual time headless, say).
void expect_same_pixels(const std::filesystem::path& headless, const std::filesystem::path& real,
                        const std::function<bool(int x, int y)>& ignored = {});

} // namespace devices_test
