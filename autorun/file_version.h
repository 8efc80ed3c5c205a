// The product version in a Windows program file's version resource
// (GetFileVersionInfo and VerQueryValue of "\"): the resource of type 16
// in the file's resource section, its VS_VERSIONINFO block and the
// VS_FIXEDFILEINFO root value inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct ProductVersion {
  std::uint32_t most;  // dwProductVersionMS: major << 16 | minor
  std::uint32_t least; // dwProductVersionLS: release << 16 | build
};

// The first 200 bytes of the version resource are read, as the menu asks
// for no more; a resource shorter than its root block fails. nullopt for a
// file that is not a PE image with such a resource.
std::optional<ProductVersion> pe_product_version(std::span<const std::uint8_t> image);

// The same for a file by Windows path.
std::optional<ProductVersion> file_product_version(std::string_view win_path);
