// The install types the user chooses from: each is a section of the
// settings file, named in [Install] InstallTypes, whose List names a list
// file in the archive. The list file's "s=" line declares the type's size;
// FullName formats that size for display.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int INSTALL_TYPE_SLOTS = 16;
// At most this many names in InstallTypes are accepted.
inline constexpr int INSTALL_TYPE_MAX = INSTALL_TYPE_SLOTS - 1;

struct InstallType {
  char key[64];       // the name in InstallTypes and of its section: %insttype%
  char full_name[80]; // FullName formatted with the size: %instname%; empty until formatted
  std::int32_t size;  // bytes declared by the list file's "s=" line; 0 without one: %instsize%
};

extern std::array<InstallType, INSTALL_TYPE_SLOTS> install_types;
extern int install_type_count;
// The type chosen on the install panel; 0 until then.
extern int current_type;

// Reads every type's size and display name. 0, after a message, when
// InstallTypes names no type or more than INSTALL_TYPE_MAX.
int load_install_types();

// The chosen type (the first while none was read, all fields empty).
const InstallType& install_type_current();

// The slack added to declared sizes for display and free-space checks.
inline constexpr double INSTALL_SIZE_SLACK = 1.13;
