// Output files that appear whole or not at all: the bytes go to a temporary
// file beside the target, which is renamed over it only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

bool write_file_whole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);
// `write` produces the file at the temporary path it is given.
bool write_file_through(const std::string& path,
                        const std::function<bool(const std::string&, std::string&)>& write,
                        std::string& error);
// The whole file, or false with `error` naming it and the fault.
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
