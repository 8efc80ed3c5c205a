/*
 * Reports the type and the free space of drives numbered 1 to 26 (A to Z) to old programs. A drive
 * exists only while drive_host_root finds a host directory for its letter. Its type comes from a
 * string value named after the letter in the registry's drives key, and is fixed when that value
 * is missing or unknown. Free space comes from statvfs on the host directory and is given back in
 * a fixed geometry of 512-byte sectors and 64-sector clusters, so only the cluster counts vary.
 */
#include "os/drive.h"

#include "os/ascii.h"
#include "os/error.h"
#include "os/posix/backend.h"
#include "os/registry.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

namespace os {

namespace {

constexpr std::uint32_t BYTES_PER_SECTOR = 512;
constexpr std::uint32_t SECTORS_PER_CLUSTER = 64;
// 512 * 64 = 32768 bytes, the 32 KB cluster that the cluster counts below are measured in.
constexpr std::uint64_t CLUSTER_BYTES = std::uint64_t{BYTES_PER_SECTOR} * SECTORS_PER_CLUSTER;
// 65535 clusters of 32 KB: 2 GB less one cluster, the most an old program
// can multiply out in 32 bits.
constexpr std::uint64_t MAX_CLUSTERS = 65535;

struct TypeName {
  std::string_view name;
  DriveType type;
};

constexpr std::array<TypeName, 5> TYPE_NAMES{{
    {"hd", DriveType::fixed},
    {"cdrom", DriveType::cdrom},
    {"network", DriveType::remote},
    {"floppy", DriveType::removable},
    {"ramdisk", DriveType::ramdisk},
}};

constexpr bool valid_number(int drive_number) {
  return drive_number >= 1 && drive_number <= 26;
}
// 1 gives 'a' and 3 gives 'c'; drive_host_root takes either case.
constexpr char letter_of(int drive_number) {
  return static_cast<char>('a' + drive_number - 1);
}

// The type the registry gives the drive; fixed when it names none (or the
// registry cannot be read, so that a damaged file does not hide C:).
DriveType registered_type(char letter) {
  RegKey drives;
  if (reg_open_key(reg_root(Hive::local_machine), "Software\\Wine\\Drives", drives) != Error::none)
    return DriveType::fixed;
  std::string value;
  if (reg_query_string(drives, std::string{letter, ':'}, value) != Error::none)
    return DriveType::fixed;
  for (const TypeName& entry : TYPE_NAMES)
    if (ascii_equal_ignoring_case(value, entry.name))
      return entry.type;
  return DriveType::fixed;
}

} // namespace

DriveType drive_type(int drive_number) {
  // With `report` false, a drive that is out of range or has no link leaves the last error alone
  // and is no_root.
  if (!valid_number(drive_number) || !drive_host_root(letter_of(drive_number), false))
    return DriveType::no_root;
  return registered_type(letter_of(drive_number));
}

bool drive_free_space(int drive_number, DiskFreeSpace& out) {
  // Clearing first means a successful call leaves no error behind, and a failed one leaves `out`
  // all zero.
  clear_last_error();
  out = DiskFreeSpace{};
  if (!valid_number(drive_number)) {
    set_last_error(Error::path_not_found, Errno::no_entry,
                   "drive number " + std::to_string(drive_number) + " is not a drive");
    return false;
  }
  const char letter = letter_of(drive_number);
  const std::optional<std::string> root = drive_host_root(letter, true);
  if (!root)
    return false;
  struct statvfs info {};
  if (statvfs(root->c_str(), &info) != 0) {
    set_last_error_from_host(errno, std::string{ascii_upper(letter), ':', '\\'});
    return false;
  }
  // statvfs counts blocks in f_frsize units; f_bsize stands in when a file system leaves that
  // zero.
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(info.f_bavail) * unit;
  const std::uint64_t total_bytes = static_cast<std::uint64_t>(info.f_blocks) * unit;
  out.bytes_per_sector = BYTES_PER_SECTOR;
  out.sectors_per_cluster = SECTORS_PER_CLUSTER;
  // Whole clusters only, capped: a 1 GB disk gives 1073741824 / 32768 = 32768 clusters, and a 100
  // GB disk gives 3276800, reported as 65535.
  out.total_clusters = static_cast<std::uint32_t>(std::min(total_bytes / CLUSTER_BYTES, MAX_CLUSTERS));
  // A CD-ROM drive always reports no free clusters, whatever the host directory has free.
  out.free_clusters = registered_type(letter) == DriveType::cdrom
                          ? 0
                          : static_cast<std::uint32_t>(std::min(free_bytes / CLUSTER_BYTES, MAX_CLUSTERS));
  return true;
}

} // namespace os
