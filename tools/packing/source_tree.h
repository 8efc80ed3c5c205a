// Turns a directory tree on the host into a pack plan: every regular file
// becomes a member, every directory an index entry, names upper-cased
// (ASCII) and joined with backslashes as the index wants them.
#pragma once

#include <filesystem>
#include <string>

#include "tools/packing/archive_writer.h"

// Empty string on success, else what went wrong.
std::string source_tree_scan(const std::filesystem::path& root, PackPlan& plan);

// ASCII upper case, the form of every index key.
std::string pack_key(std::string text);
