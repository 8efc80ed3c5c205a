// The archive layer's memory functions. Its own program: the functions can
// only be replaced before the layer first allocates.
#include "foundation/archive.h"

#include <gtest/gtest.h>

#include "common/temp_prefix.h"
#include "foundation/archive_stream.h"
#include "foundation/support_archive.h"
#include "foundation/track_memory.h"

namespace {

int g_foreign_calls = 0;
void* foreign_allocate(std::size_t) {
  ++g_foreign_calls;
  return nullptr;
}
char* foreign_duplicate(const char*) {
  ++g_foreign_calls;
  return nullptr;
}
void foreign_release(void*) {
  ++g_foreign_calls;
}

TEST(ArchiveAllocator, EveryBlockGoesThroughTheInstalledFunctions) {
  test_support::TempPrefix machine;
  std::string big(50000, 'b');
  const test_support::Bytes image = test_support::build_raw_archive(
      {{".",
        {test_support::chunked_member("BIG", test_support::to_bytes(big)),
         test_support::lzss_member("SMALL", test_support::to_bytes("small member"))}}});
  machine.write("a.dat", std::string(image.begin(), image.end()));

  arc_set_allocator(track_archive_allocate, track_archive_strdup, track_archive_free);
  const int before = track_get_total();
  ASSERT_EQ(arc_open("C:\\a.dat", "data", "C:\\"), 0);
  const int with_database = track_get_total();
  EXPECT_GT(with_database, before);

  // Installed once anything was allocated: further calls are ignored.
  arc_set_allocator(foreign_allocate, foreign_duplicate, foreign_release);
  arc_set_allocator(nullptr, nullptr, nullptr);
  ASSERT_EQ(arc_open(nullptr, nullptr, nullptr), 1);

  ASSERT_EQ(arc_close(0), 0);
  ASSERT_EQ(arc_open("C:\\a.dat", nullptr, nullptr), 0);
  ArchiveFile* chunked = afile_open("big", "rb");
  ArchiveFile* packed = afile_open("small", "rb");
  ASSERT_NE(chunked, nullptr);
  ASSERT_NE(packed, nullptr);
  EXPECT_GE(track_get_total(), before + static_cast<int>(ARC_CHUNK_SIZE + 12));
  afile_close(packed);
  // Closing the database ends the stream that is still open.
  arc_close_all();
  EXPECT_EQ(track_get_total(), before);
  EXPECT_EQ(g_foreign_calls, 0);
}

} // namespace
