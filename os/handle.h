// Handles: objects the backend owns (an open lock file, a child process).
// A program keeps a handle and gives it back to the call that uses it; what
// the number means is the backend's business.
#pragma once

#include <cstdint>

namespace os {

enum class Handle : std::intptr_t {};

// No object (INVALID_HANDLE_VALUE).
inline constexpr Handle NO_HANDLE = static_cast<Handle>(-1);

} // namespace os
