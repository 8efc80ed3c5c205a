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

} // namespace os
