/*
 * Tests the archive reader from end to end. Each test writes an image into the TempPrefix machine
 * as C:\test.dat; the image is built by support_archive or by archive_write. The test opens it
 * with arc_open and then reads members by name through afile streams, arc_read_whole and
 * arc_find_member. The database table keeps its state from one test to the next, so TearDown
 * closes every database. The tests cover how names are resolved, the datafile and patches
 * prefixes, the stream and database limits, and damaged images.
 */
#include "foundation/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "foundation/archive_stream.h"
#include "foundation/config.h"
#include "foundation/support_archive.h"
#include "os/file.h"
#include "os/path.h"
#include "tools/packing/archive_writer.h"

namespace {

using test_support::Bytes;
using test_support::RawDirectory;
using test_support::to_bytes;

// Every call gives the same 40000 bytes, so a test can compare what it reads against a fresh copy.
// For example, i = 200 gives 6200 ^ 1 = 0x1839, stored as 0x39.
Bytes big_data() {
  Bytes data(40000);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 7));
  return data;
}

const std::string kReadme = "Welcome to the installer.\r\nSecond line.\r\n";
const std::string kPicture = "PCX picture bytes PCX picture bytes PCX picture bytes";
const std::string kLogo = "LOGO";

// Three directories whose keys are full upper-case paths from the root. Together they hold every
// storage type: LZSS, stored (including an empty member) and chunked.
std::vector<RawDirectory> standard_tree() {
  using namespace test_support;
  return {
      {".", {lzss_member("README.TXT", to_bytes(kReadme)), stored_member("ZERO", {})}},
      {"ART", {stored_member("LOGO.BIN", to_bytes(kLogo)), lzss_member("X.PCX", to_bytes(kPicture))}},
      {"ART\\SUB", {chunked_member("BIG.DAT", big_data())}},
  };
}

class ArchiveTest : public ::testing::Test {
protected:
  // arc_close_all runs after every test; TheDatabaseTableHasTenSlots expects arc_current() to be
  // -1 when it starts.
  void TearDown() override { arc_close_all(); }

  void write_archive(const Bytes& image) const {
    machine.write("test.dat", std::string(image.begin(), image.end()));
  }
  static int open_archive(const char* datafile = nullptr, const char* patches = nullptr) {
    return arc_open("C:\\test.dat", datafile, patches);
  }
  // The whole stream, or nullopt when it cannot be opened.
  static std::optional<std::string> read_stream(const char* name) {
    ArchiveFile* f = afile_open(name, "rb");
    if (f == nullptr)
      return std::nullopt;
    std::string out(static_cast<std::size_t>(afile_length(f)), '\0');
    out.resize(afile_read(out.data(), 1, out.size(), f));
    afile_close(f);
    return out;
  }

  test_support::TempPrefix machine;
};

TEST_F(ArchiveTest, ResolvesNamesThroughTheIndex) {
  write_archive(test_support::build_raw_archive(standard_tree()));
  ASSERT_EQ(open_archive(), 0);
  // With no datafile path the stored prefix is ".\", which leads names to the root directory ".".
  EXPECT_STREQ(arc_database(0)->datafile_path, ".\\");
  EXPECT_EQ(arc_database(0)->patches_path, nullptr);
  const Bytes big = big_data();
  const std::string big_text(big.begin(), big.end());
  // Lookup ignores case, and a directory part must match a full key. "x.pcx" searches only the
  // root, and "sub\big.dat" names no key.
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"readme.txt", kReadme},  {"README.TXT", kReadme},         {"art\\x.pcx", kPicture},
      {"Art\\Logo.Bin", kLogo}, {"art\\sub\\big.dat", big_text}, {"zero", ""},
      {"x.pcx", std::nullopt},  {"art\\nope", std::nullopt},     {"nope\\x.pcx", std::nullopt},
      {"art\\", std::nullopt},  {"sub\\big.dat", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(read_stream(name), expected) << name;
    if (expected) {
      // The buffer is one byte longer and filled with '#', so a write past the member's size would
      // change the sentinel.
      std::string whole(expected->size() + 1, '#');
      ASSERT_EQ(arc_read_whole(name, whole.data()), 0) << name;
      EXPECT_EQ(whole, *expected + "#") << name; // nothing past the size is written
    } else {
      char dummy[8];
      EXPECT_EQ(arc_read_whole(name, dummy), -1) << name;
    }
  }
}

TEST_F(ArchiveTest, FindsMembersWithOrWithoutTheDotPrefix) {
  write_archive(test_support::build_raw_archive(standard_tree()));
  ASSERT_EQ(open_archive(), 0);
  MemberEntry entry{};
  // The ".\" prefix is accepted explicitly as well as implied. arc_storage_type and entry.flags
  // both give the storage type.
  ASSERT_EQ(arc_find_member(".\\ART\\X.PCX", entry), 0);
  EXPECT_EQ(arc_storage_type(entry), ARC_TYPE_LZSS);
  EXPECT_EQ(entry.size, kPicture.size());
  EXPECT_EQ(arc_find_member("art\\sub\\BIG.DAT", entry), 0);
  EXPECT_EQ(entry.flags, ARC_TYPE_CHUNKED);
  EXPECT_EQ(arc_find_member("README.TXT", entry), 0);
  EXPECT_EQ(arc_find_member("X.PCX", entry), -1);
  EXPECT_EQ(arc_find_member(nullptr, entry), -1);
}

// A datafile path loses a leading backslash, gains a trailing one and keeps its case. Names then
// resolve under it, so "x.pcx" reaches ART\X.PCX while the root's README.TXT can no longer be
// reached.
TEST_F(ArchiveTest, DatafilePathPrefixesArchiveNames) {
  write_archive(test_support::build_raw_archive(standard_tree()));
  const std::vector<std::pair<const char*, const char*>> paths = {
      {"art", "art\\"}, {"\\art", "art\\"}, {"art\\", "art\\"}, {"ART\\", "ART\\"}};
  for (const auto& [path, stored] : paths) {
    const int handle = open_archive(path);
    ASSERT_GE(handle, 0) << path;
    EXPECT_STREQ(arc_database(handle)->datafile_path, stored) << path;
    EXPECT_EQ(read_stream("x.pcx"), kPicture) << path;
    EXPECT_EQ(read_stream("readme.txt"), std::nullopt) << path;
    arc_close(handle);
  }
}

TEST_F(ArchiveTest, PlainFilesUnderThePatchesPathComeFirst) {
  write_archive(test_support::build_raw_archive(standard_tree()));
  ASSERT_EQ(os::dir_create("C:\\patch"), 0);
  ASSERT_EQ(os::dir_create("C:\\patch\\art"), 0);
  machine.write("patch/art/x.pcx", "patched picture");
  ASSERT_EQ(open_archive(nullptr, "C:\\patch"), 0);
  EXPECT_STREQ(arc_database(0)->patches_path, "C:\\patch\\");
  EXPECT_EQ(read_stream("art\\x.pcx"), "patched picture");
  EXPECT_EQ(read_stream("readme.txt"), kReadme);
  // 15 bytes is exactly the length of "patched picture", so the comparison also shows that nothing
  // more was written.
  std::string whole(15, '\0');
  ASSERT_EQ(arc_read_whole("art\\x.pcx", whole.data()), 0);
  EXPECT_EQ(whole, "patched picture");
  arc_close_all();

  // The empty patches path is the current directory.
  machine.write("readme.txt", "from the current directory");
  ASSERT_EQ(os::dir_set_current("C:\\"), 0);
  ASSERT_EQ(open_archive("", ""), 0);
  EXPECT_STREQ(arc_database(0)->datafile_path, ".\\");
  EXPECT_STREQ(arc_database(0)->patches_path, "");
  EXPECT_EQ(read_stream("readme.txt"), "from the current directory");
  EXPECT_EQ(read_stream("art\\x.pcx"), kPicture);
}

TEST_F(ArchiveTest, AtNamesAreUsedWithoutPrefix) {
  write_archive(test_support::build_raw_archive(standard_tree()));
  ASSERT_EQ(os::dir_create("C:\\tmp"), 0);
  machine.write("tmp/a.txt", "absolute");
  // With a patches path, the part after '@' is used as a plain host path with no prefix.
  ASSERT_EQ(open_archive(nullptr, "C:\\patch"), 0);
  EXPECT_EQ(read_stream("@C:\\tmp\\a.txt"), "absolute");
  arc_close_all();
  // Without a patches path there are no plain files, and the name is
  // looked up in the archive as it stands.
  ASSERT_EQ(open_archive(), 0);
  EXPECT_EQ(read_stream("@C:\\tmp\\a.txt"), std::nullopt);
  EXPECT_EQ(read_stream("@art\\x.pcx"), kPicture);
}

TEST_F(ArchiveTest, WritingNeedsAPatchesPath) {
  write_archive(test_support::build_raw_archive(standard_tree()));
  ASSERT_EQ(open_archive(), 0);
  // Every writing mode fails when there is no patches directory to write into.
  for (const char* mode : {"w", "wt", "a", "r+"})
    EXPECT_EQ(afile_open("new.txt", mode), nullptr) << mode;
  EXPECT_EQ(afile_open("readme.txt", "b"), nullptr); // no r, w, a or +
  arc_close_all();

  ASSERT_EQ(os::dir_create("C:\\patch"), 0);
  ASSERT_EQ(open_archive(nullptr, "C:\\patch\\"), 0);
  ArchiveFile* f = afile_open("new.txt", "wt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->flags, AFILE_TEXT | AFILE_PLAIN);
  EXPECT_EQ(afile_printf(f, "[%s]\n", "Setup"), 0);
  EXPECT_EQ(afile_close(f), 0);
  // The stream opened with "t" turns each "\n" into "\r\n", as the host-side read shows.
  EXPECT_EQ(machine.read("patch/new.txt"), "[Setup]\r\n");
}

TEST_F(ArchiveTest, EachDatabaseHasTenStreams) {
  write_archive(test_support::build_raw_archive(standard_tree()));
  ASSERT_EQ(open_archive(), 0);
  std::vector<ArchiveFile*> open;
  // Opening ARC_MAX_STREAMS streams takes every slot. The next afile_open fails, and so does
  // arc_read_whole, which also needs a free slot.
  for (int i = 0; i < ARC_MAX_STREAMS; ++i) {
    open.push_back(afile_open(i % 2 ? "art\\x.pcx" : "art\\sub\\big.dat", "rb"));
    ASSERT_NE(open.back(), nullptr) << i;
  }
  EXPECT_EQ(afile_open("readme.txt", "rb"), nullptr);
  char buffer[64];
  EXPECT_EQ(arc_read_whole("readme.txt", buffer), -1);
  EXPECT_EQ(afile_close(open[3]), 0);
  EXPECT_EQ(afile_close(open[3]), -1); // already closed
  // Closing one stream frees exactly one slot: the first open after it succeeds and the second
  // fails.
  EXPECT_NE(afile_open("readme.txt", "rb"), nullptr);
  EXPECT_EQ(afile_open("readme.txt", "rb"), nullptr);
}

TEST_F(ArchiveTest, TheDatabaseTableHasTenSlots) {
  EXPECT_EQ(arc_current(), -1);
  EXPECT_EQ(afile_open("x", "r"), nullptr); // nothing current
  std::vector<int> handles;
  // An "" patches path with no archive still makes a database, and each open takes the lowest free
  // slot.
  for (int i = 0; i < ARC_MAX_DATABASES; ++i)
    handles.push_back(arc_open(nullptr, nullptr, ""));
  EXPECT_EQ(handles, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(arc_open(nullptr, nullptr, ""), -1);
  EXPECT_EQ(arc_count(), 10);
  // The first database opened becomes current; closing the current one leaves none current.
  EXPECT_EQ(arc_current(), 0);
  EXPECT_EQ(arc_select(4), 0);
  EXPECT_EQ(arc_close(4), 0);
  EXPECT_EQ(arc_current(), -1);
  EXPECT_EQ(arc_select(4), -1);
  EXPECT_EQ(arc_close(4), -1);
  EXPECT_EQ(arc_select(10), -1);
  // The freed slot 4 is the lowest free one, so it is reused, and the new database becomes current
  // because no other is.
  EXPECT_EQ(arc_open(nullptr, nullptr, nullptr), 4);
  EXPECT_EQ(arc_current(), 4); // none was current
  arc_close_all();
  EXPECT_EQ(arc_count(), 0);
}

TEST_F(ArchiveTest, AMissingArchiveFailsTheOpen) {
  ASSERT_EQ(arc_open(nullptr, nullptr, ""), 0);
  // The failed open adds no database: the count stays at the one archive-less database, which
  // serves no members.
  EXPECT_EQ(arc_open("C:\\missing.dat", nullptr, nullptr), -1);
  EXPECT_EQ(arc_count(), 1);
  // A database without archive serves no members.
  EXPECT_EQ(read_stream("readme.txt"), std::nullopt);
  MemberEntry entry{};
  EXPECT_EQ(arc_find_member("README.TXT", entry), -1);
}

TEST_F(ArchiveTest, FlagsOfZeroMeanLzss) {
  auto tree = standard_tree();
  // A flags word of zero reads as LZSS.
  tree[0].members[0].flags = 0;
  tree[1].members[0].flags = ARC_TYPE_STORED | 0x0F; // low bits are ignored
  write_archive(test_support::build_raw_archive(tree));
  ASSERT_EQ(open_archive(), 0);
  EXPECT_EQ(read_stream("readme.txt"), kReadme);
  EXPECT_EQ(read_stream("art\\logo.bin"), kLogo);
}

TEST_F(ArchiveTest, DamagedEntriesFailCleanly) {
  using test_support::RawMember;
  const Bytes text = to_bytes(std::string(3000, 'z') + "end");
  struct Case {
    const char* what;
    RawMember member;
  };
  std::vector<Case> cases;
  // Each case damages one field of a single member M and must make reads fail, never overrun.
  auto add = [&](const char* what, RawMember m) { cases.push_back({what, std::move(m)}); };
  RawMember m = test_support::lzss_member("M", text);
  // 1 << 30 lies far beyond an image of a few kilobytes.
  m.offset = 1u << 30;
  add("offset beyond the file", m);
  m = test_support::lzss_member("M", text);
  m.packed_size = 1u << 30;
  add("packed size beyond the file", m);
  m = test_support::lzss_member("M", text);
  // The packed data unpacks to text.size() bytes, one fewer than the size the entry claims.
  m.size = text.size() + 1;
  add("unpacks to less than its size", m);
  m = test_support::lzss_member("M", text);
  m.size = 0xFFFFFFF0u;
  add("size the packed data cannot hold", m);
  m = test_support::stored_member("M", text);
  m.size = text.size() + 100;
  add("stored size beyond the file", m);
  m = test_support::stored_member("M", text);
  m.flags = 0x30;
  add("unknown storage type", m);
  m = test_support::chunked_member("M", big_data());
  m.stored.resize(m.stored.size() / 2);
  add("chunks past the end of the file", m);
  m = test_support::chunked_member("M", big_data());
  m.stored = {0xFF, 0xFF}; // a raw chunk of 32767 bytes: more than the buffer
  m.stored.resize(40000, 'r');
  add("oversized raw chunk", m);

  for (const Case& c : cases) {
    write_archive(test_support::build_raw_archive({{".", {c.member}}}));
    ASSERT_EQ(open_archive(), 0) << c.what;
    // For the 0xFFFFFFF0 size the buffer is left empty, so arc_read_whole must fail before writing
    // anything.
    std::vector<std::uint8_t> whole(c.member.size <= 1000000 ? c.member.size : 0);
    EXPECT_EQ(arc_read_whole("m", whole.data()), -1) << c.what;
    if (ArchiveFile* f = afile_open("m", "rb")) {
      // Chunked members are checked chunk by chunk: fewer bytes.
      std::vector<std::uint8_t> out(f->size);
      EXPECT_LT(afile_read(out.data(), 1, out.size(), f), out.size()) << c.what;
      afile_close(f);
    }
    arc_close_all();
  }
}

TEST_F(ArchiveTest, DamagedIndexesFailTheOpen) {
  const Bytes good = test_support::build_raw_archive(standard_tree());
  // Overwrites one big-endian word of a copy of the good image.
  auto with_word = [&](std::size_t at, std::uint32_t v) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    return b;
  };
  // The root's member index begins right after the directory keys.
  const std::size_t members_at = 16 + 2 + 4 + 8;
  // The offsets are 4 for a header's capacity word and 8 for its entry size word.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty file", {}},
      {"directory count past the end", with_word(0, 0x00FFFFFF)},
      {"directory capacity beyond all proportion", with_word(4, 0x7FFFFFFF)},
      {"directory data blocks past the end", with_word(8, 0x01000000)},
      {"member count past the end", with_word(members_at, 0x00FFFFFF)},
      {"member entries not 16 bytes", with_word(members_at + 8, 17)},
  };
  for (const auto& [what, image] : cases) {
    write_archive(image);
    EXPECT_EQ(open_archive(), -1) << what;
    // A failed open leaves no database behind.
    EXPECT_EQ(arc_count(), 0) << what;
  }
  // Every truncation: the open fails, or whatever opens reads within bounds.
  for (std::size_t cut = 0; cut < good.size(); cut += 7) {
    write_archive(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    if (open_archive() < 0)
      continue;
    for (const char* name : {"readme.txt", "zero", "art\\logo.bin", "art\\x.pcx", "art\\sub\\big.dat"}) {
      if (ArchiveFile* f = afile_open(name, "rb")) {
        std::vector<std::uint8_t> out(f->size);
        EXPECT_LE(afile_read(out.data(), 1, out.size(), f), out.size());
        afile_close(f);
      }
    }
    arc_close_all();
  }
}

} // namespace

namespace {

TEST_F(ArchiveTest, SettingsReadOutOfPackedAndChunkedMembers) {
  // The chunked copy has a line end across its first chunk border and a
  // line after it.
  std::string settings = "[Setup]\r\nTitle=Dusk Fen\r\n";
  // Each padding line is "K<n>=v" where n is the padding length so far, so every key is unique.
  // The loop stops within one line of ARC_CHUNK_SIZE - 30, so the space fill on the next line
  // never goes negative.
  std::string padding = "[Pad]\r\n";
  while (settings.size() + padding.size() < ARC_CHUNK_SIZE - 30)
    padding += "K" + std::to_string(padding.size()) + "=v\r\n";
  settings += padding;
  // The spaces bring the text to ARC_CHUNK_SIZE - 7 bytes. "Last=1" then ends at ARC_CHUNK_SIZE -
  // 1, which puts "\r" on the last byte of the first chunk and "\n" on the first byte of the
  // second.
  settings += std::string(ARC_CHUNK_SIZE - 1 - settings.size() - 6, ' ');
  settings += "Last=1\r\n[End]\r\nDone=yes\r\n";
  ASSERT_EQ(settings.substr(ARC_CHUNK_SIZE - 1, 2), "\r\n");
  write_archive(
      test_support::build_raw_archive({{".",
                                        {test_support::chunked_member("C.INI", to_bytes(settings)),
                                         test_support::lzss_member("L.INI", to_bytes(settings))}}}));
  ASSERT_EQ(open_archive(), 0);
  for (const char* name : {"c.ini", "l.ini"}) {
    Config config{};
    ASSERT_EQ(cfg_init(config, 24), 1);
    ASSERT_EQ(cfg_read_file(config, name, 1), 1) << name;
    const char* value = nullptr;
    ASSERT_EQ(cfg_get_text(config, "Setup", "Title", value), 1) << name;
    EXPECT_STREQ(value, "Dusk Fen");
    ASSERT_EQ(cfg_get_text(config, "Pad", "Last", value), 1) << name;
    EXPECT_STREQ(value, "1");
    ASSERT_EQ(cfg_get_text(config, "End", "Done", value), 1) << name;
    EXPECT_STREQ(value, "yes");
    cfg_free(config);
  }
}

} // namespace

namespace {

TEST_F(ArchiveTest, ReadsWhatThePackerWrites) {
  PackPlan plan;
  Bytes big = big_data();
  big.resize(3 * ARC_CHUNK_SIZE); // exactly three full chunks
  // Directories are listed out of order; each member must still be found by its path.
  plan.directories = {
      {"ART\\SUB", {{"BIG.DAT", std::nullopt, big}, {"SMALL.TXT", std::nullopt, to_bytes(kReadme)}}},
      {"ART", {{"X.PCX", std::nullopt, to_bytes(kPicture)}, {"EMPTY", std::nullopt, {}}}},
      {".", {{"README.TXT", std::nullopt, to_bytes(kReadme + kReadme)}}},
  };
  PackOptions options;
  // BIG.DAT, three chunks long, is above this threshold and is chunked. README.TXT is below it and
  // is packed as LZSS, as the flags checked below confirm.
  options.chunk_threshold = 2 * ARC_CHUNK_SIZE;
  // archive_write reports success as an empty string.
  ASSERT_EQ(archive_write(machine.host_path("packed.dat"), plan, options), "");
  ASSERT_EQ(arc_open("C:\\packed.dat", nullptr, nullptr), 0);
  const std::vector<std::pair<const char*, Bytes>> expected = {{"art\\sub\\big.dat", big},
                                                               {"art\\sub\\small.txt", to_bytes(kReadme)},
                                                               {"art\\x.pcx", to_bytes(kPicture)},
                                                               {"art\\empty", {}},
                                                               {"readme.txt", to_bytes(kReadme + kReadme)}};
  for (const auto& [name, data] : expected) {
    const auto got = read_stream(name);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_EQ(to_bytes(*got), data) << name;
  }
  MemberEntry entry{};
  ASSERT_EQ(arc_find_member("ART\\SUB\\BIG.DAT", entry), 0);
  EXPECT_EQ(entry.flags, ARC_TYPE_CHUNKED);
  ASSERT_EQ(arc_find_member("README.TXT", entry), 0);
  EXPECT_EQ(entry.flags, ARC_TYPE_LZSS);
}

// An index made with room to grow declares a capacity above its count, far
// beyond what the file holds: the archive opens with that capacity.
TEST_F(ArchiveTest, IndexesThatReserveRoomOpen) {
  using namespace test_support;
  const Bytes good = build_raw_archive({{".", {stored_member("A.TXT", to_bytes(kReadme))}},
                                        {"ART", {lzss_member("X.PCX", to_bytes(kPicture))}}});
  // The image is under 300 bytes, so a capacity of 20000 is far larger than anything the file
  // could hold.
  ASSERT_LT(good.size(), 300U);
  // The directory header, then the keys "." and "ART", then the root's
  // member index.
  const std::size_t directories_capacity_at = 4;
  // The root member header's capacity word comes after the 16-byte directory header, the keys "."
  // (2 bytes) and "ART" (4 bytes), and the header's own count word.
  const std::size_t root_members_capacity_at = 16 + 2 + 4 + 4;
  const struct {
    const char* what;
    std::uint32_t directories;  // 0: as packed
    std::uint32_t root_members; // 0: as packed
    // The last case writes 1 into the directory capacity while the count stays 2.
    int result;
  } cases[] = {
      {"directory index", 20000, 0, 0},
      {"member index", 0, 20000, 0},
      {"both", 20000, 20000, 0},
      {"the largest room an index may reserve", SMAP_MAX_IMAGE_CAPACITY, SMAP_MAX_IMAGE_CAPACITY, 0},
      {"more than that", SMAP_MAX_IMAGE_CAPACITY + 1, 0, -1},
      {"more than that for members", 0, SMAP_MAX_IMAGE_CAPACITY + 1, -1},
      {"count above capacity", 1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = good;
    const auto put = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i)
        image[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    if (c.directories != 0)
      put(directories_capacity_at, c.directories);
    if (c.root_members != 0)
      put(root_members_capacity_at, c.root_members);
    write_archive(image);
    const int handle = open_archive();
    // A handle is reduced to 0 or -1 so it can be compared with the expected result.
    ASSERT_EQ(handle < 0 ? -1 : 0, c.result);
    if (handle < 0)
      continue;
    const Archive& db = *arc_database(handle);
    EXPECT_EQ(db.directories.count, 2);
    EXPECT_EQ(db.members[0].count, 1);
    // An untouched capacity equals the count, because the header writes the count into both words.
    EXPECT_EQ(db.directories.capacity, c.directories != 0 ? static_cast<std::int32_t>(c.directories) : 2);
    EXPECT_EQ(db.members[0].capacity, c.root_members != 0 ? static_cast<std::int32_t>(c.root_members) : 1);
    EXPECT_EQ(read_stream("a.txt"), kReadme);
    EXPECT_EQ(read_stream("art\\x.pcx"), kPicture);
    arc_close_all();
  }
}

} // namespace
