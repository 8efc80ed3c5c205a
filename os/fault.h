// Faults on demand, for tests: a write that fails as it would on a full
// disk, at a chosen moment, on whatever host the layer runs on. Programs
// never include this header.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

// The write that follows `n` successful writes fails with Error::disk_full,
// once: half of its bytes reach the file first, as on a disk that fills up
// in the middle of a write. With `win_path` (a full Windows path, compared
// without regard to ASCII case) only writes to that file count. A write is
// one file_write, file_puts or file_printf, or one file_transfer.
void fault_fail_write_after(std::size_t n, std::string_view win_path = {});

// Disarms the fault.
void fault_clear();

// A program started with DISC_FAULT_KILL_AT_WRITE=<n> in its environment
// ends itself with SIGKILL just before its n-th write to a file (counted
// as above, from 1); with <n>:<full Windows path> only writes to that file
// count. So it ends as a power loss or `kill -9` would end it at that
// moment: nothing after it reaches the disk and no handler runs. For tests
// of what a killed program leaves behind.
inline constexpr const char* FAULT_KILL_VARIABLE = "DISC_FAULT_KILL_AT_WRITE";

} // namespace os
