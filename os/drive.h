// Drives C: to Z: as the prefix's dosdevices links define them.
#pragma once

#include <cstdint>

namespace os {

// GetDriveType's answers.
enum class DriveType { unknown = 0, no_root = 1, removable = 2, fixed = 3, remote = 4, cdrom = 5, ramdisk = 6 };

// Drive numbers count from 1 = A:, 3 = C: ... 26 = Z:.
// A drive exists when dosdevices/<letter>: is a link to an existing
// directory. Its type comes from HKLM\Software\Wine\Drives, value "<l>:"
// ("hd", "cdrom", "network", "floppy", "ramdisk"); a drive without a value
// is fixed.
DriveType drive_type(int drive_number);

// GetDiskFreeSpace: the free space as clusters, sectors and bytes, the way a
// 1990s Windows reports it to an old program: capped at 2 GB minus one
// cluster (32 KB clusters of 64 sectors of 512 bytes, at most 65535 free),
// so that free clusters x sectors per cluster x bytes per sector always fits
// in 32 bits and never wraps. A cdrom drive reports 0 free clusters, as a
// real CD does. Returns false (and sets the last error) for a drive that
// does not exist or cannot be read.
struct DiskFreeSpace {
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t free_clusters = 0;
  std::uint32_t total_clusters = 0;
};
bool drive_free_space(int drive_number, DiskFreeSpace& out);

} // namespace os
