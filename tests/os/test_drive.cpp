// Drive types from the prefix's dosdevices and HKLM\Software\Wine\Drives,
// and free space as an old program is told it.
#include "common/temp_prefix.h"
#include "os/drive.h"

#include "os/error.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>

using test_support::make_host_dirs;
using test_support::PrefixTest;
using test_support::write_host_file;

namespace {

// Maps a drive letter to the 1-based number the drive functions take: 'A' gives 1, 'C' gives 3 and
// 'Z' gives 26. Only upper-case letters give these numbers. The tests also pass 0, 27 and 30
// directly as numbers that name no drive.
constexpr int drive(char letter) {
  return letter - 'A' + 1;
}

class DriveTest : public PrefixTest {
protected:
  void SetUp() override {
    for (const char letter : {'D', 'E', 'F', 'G', 'H', 'I'}) {
      const std::string dir = prefix.host_dir() + "/" + letter;
      make_host_dirs(dir);
      prefix.map_drive(letter, dir);
    }
    // J has a mapping but no root on the host, so the tests expect no_root and path_not_found for
    // it rather than a type.
    prefix.map_drive('J', prefix.host_dir() + "/nowhere");
    // As winecfg writes the drive types.
    write_host_file(prefix.prefix() + "/system.reg", "WINE REGISTRY Version 2\n"
                                                     ";; All keys relative to REGISTRY\\\\Machine\n"
                                                     "#arch=win32\n"
                                                     "\n"
                                                     "[Software\\\\Wine\\\\Drives] 1796990000\n"
                                                     "#time=1dd89663764b800\n"
                                                     "\"d:\"=\"cdrom\"\n"
                                                     "\"E:\"=\"network\"\n"
                                                     "\"f:\"=\"floppy\"\n"
                                                     "\"g:\"=\"ramdisk\"\n"
                                                     "\"h:\"=\"hd\"\n"
                                                     "\"i:\"=\"tape\"\n"
                                                     "\n");
    // The restart comes after both the mappings and system.reg are in place, so every test sees
    // them together.
    prefix.restart();
  }
};

// The registry strings map as follows: cdrom gives cdrom, network gives remote, floppy gives
// removable and ramdisk gives ramdisk. Both hd and tape come back as fixed, as do C and Z, which
// have no entry here. The keys mix "d:" and "E:", so a value is expected to match in either letter
// case. A, K, 0 and 27 have no mapping and give no_root, and so does J.
TEST_F(DriveTest, TypesComeFromTheRegistry) {
  const struct {
    int number;
    os::DriveType type;
  } cases[] = {
      {drive('C'), os::DriveType::fixed},   {drive('D'), os::DriveType::cdrom},
      {drive('E'), os::DriveType::remote},  {drive('F'), os::DriveType::removable},
      {drive('G'), os::DriveType::ramdisk}, {drive('H'), os::DriveType::fixed},
      {drive('I'), os::DriveType::fixed},   {drive('Z'), os::DriveType::fixed},
      {drive('J'), os::DriveType::no_root}, {drive('A'), os::DriveType::no_root},
      {drive('K'), os::DriveType::no_root}, {0, os::DriveType::no_root},
      {27, os::DriveType::no_root},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::drive_type(c.number), c.type) << "drive " << c.number;
}

// The geometry is always 64 sectors of 512 bytes, so 32768 bytes per cluster, and free clusters
// stay at 65535 or fewer. 65535 × 32768 = 2147450880 bytes, which is just under 2^31, as the byte
// check confirms.
TEST_F(DriveTest, FreeSpaceIsCappedAt2GB) {
  os::DiskFreeSpace space;
  ASSERT_TRUE(os::drive_free_space(drive('C'), space)) << os::last_error_text();
  EXPECT_EQ(space.sectors_per_cluster, 64u);
  EXPECT_EQ(space.bytes_per_sector, 512u);
  EXPECT_LE(space.free_clusters, 65535u);
  EXPECT_LE(space.free_clusters, space.total_clusters);
  const std::uint64_t bytes =
      std::uint64_t{space.free_clusters} * space.sectors_per_cluster * space.bytes_per_sector;
  EXPECT_LT(bytes, std::uint64_t{1} << 31);

  struct statvfs host {};
  ASSERT_EQ(statvfs((prefix.prefix() + "/drive_c").c_str(), &host), 0);
  // This is the host's free space for an unprivileged user (f_bavail in f_frsize units) divided
  // into 32768-byte clusters. For example, 10 GiB free gives 327680 clusters.
  const std::uint64_t host_clusters = std::uint64_t{host.f_bavail} * host.f_frsize / 32768;
  // The threshold of 70000 rather than 65535 leaves room for the host's free space to change
  // between the two readings without crossing the cap. Below it, the counts must agree within 1%
  // plus one cluster.
  if (host_clusters > 70000) {
    EXPECT_EQ(space.free_clusters, 65535u);
  } else { // other programs on the machine may write meanwhile
    EXPECT_NEAR(static_cast<double>(space.free_clusters), static_cast<double>(host_clusters),
                1 + host_clusters / 100.0);
  }
}

// A cdrom drive reports zero free clusters but a nonzero total. The network drive E reports free
// space as a fixed drive would.
TEST_F(DriveTest, CdromHasNoFreeSpace) {
  os::DiskFreeSpace space;
  ASSERT_TRUE(os::drive_free_space(drive('D'), space)) << os::last_error_text();
  EXPECT_EQ(space.free_clusters, 0u);
  EXPECT_GT(space.total_clusters, 0u);
  ASSERT_TRUE(os::drive_free_space(drive('E'), space));
  EXPECT_GT(space.free_clusters, 0u);
}

// free_clusters is preset to 7 to show that a failing call zeroes it rather than leaving the
// caller's value. J (mapped, no root), K (unmapped), 0 and 30 all fail with path_not_found.
TEST_F(DriveTest, MissingDrivesHaveNoSpace) {
  for (const int number : {drive('J'), drive('K'), 0, 30}) {
    os::DiskFreeSpace space;
    space.free_clusters = 7;
    EXPECT_FALSE(os::drive_free_space(number, space)) << number;
    EXPECT_EQ(space.free_clusters, 0u);
    EXPECT_EQ(os::last_error(), os::Error::path_not_found);
  }
}

} // namespace
