/*
 * Checks the archive stream functions on members of one database that holds the same content in
 * three storage kinds, named with .C (chunked), .L (LZSS) and .S (stored) endings, and on plain
 * host files. For each test the fixture builds the image, writes it into a temporary prefix, opens
 * it with C:\patch as the patch directory, and closes everything afterwards. Each member test
 * loops over the three endings, so every storage kind must give identical bytes, positions and
 * return codes. Names open regardless of case ("crlf.L" finds CRLF.L), and a name that is no
 * member, such as plain.bin, becomes a host file under the patch directory.
 */
#include "foundation/archive_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "foundation/support_archive.h"
#include "os/file.h"

namespace {

using test_support::Bytes;
using test_support::RawMember;
using test_support::to_bytes;

// Spans two full chunks plus a partial third, so reads and seeks must cross chunk borders. The
// fixed seed yields the same bytes on every call, which the tests need because they rebuild the
// data to compare against the member. Most bytes are 'a' to 'c', with about one in sixteen random.
Bytes three_chunks() {
  Bytes data(2 * ARC_CHUNK_SIZE + 7000);
  std::mt19937 rng(5);
  for (auto& b : data)
    b = static_cast<std::uint8_t>(rng() % 16 == 0 ? rng() : 'a' + rng() % 3);
  return data;
}

// Puts CR as the last byte of the first chunk and LF as the first byte of the second, so text-mode
// joining must look into the next chunk.
Bytes crlf_at_border() {
  Bytes data(ARC_CHUNK_SIZE + 10, 'a');
  data[ARC_CHUNK_SIZE - 1] = 13;
  data[ARC_CHUNK_SIZE] = 10;
  data[ARC_CHUNK_SIZE + 1] = 'z';
  return data;
}

// Every content in all three storage types: NAME.L, NAME.S, NAME.C.
std::vector<RawMember> all_types(const std::string& name, const Bytes& data) {
  // Kept in .C, .L, .S order so the three members of one stem stay sorted, as the index needs.
  return {test_support::chunked_member(name + ".C", data), test_support::lzss_member(name + ".L", data),
          test_support::stored_member(name + ".S", data)};
}

// This order only sets the order in which the tests visit the storage kinds.
constexpr const char* kTypes[] = {".L", ".S", ".C"};

class StreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::vector<RawMember> root;
    // Keys must be in index order: names sort by their stem here.
    for (auto& [name, data] :
         std::vector<std::pair<std::string, Bytes>>{{"BE", {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0x01}},
                                                    {"BORDER", crlf_at_border()},
                                                    {"CR", {65, 13}},
                                                    {"CRLF", {65, 13, 10, 66}},
                                                    {"THREE", three_chunks()}}) {
      // Stems come in alphabetical order (BE, BORDER, CR, CRLF, THREE), so the whole root list
      // stays sorted.
      for (RawMember& m : all_types(name, data))
        root.push_back(std::move(m));
    }
    const Bytes image = test_support::build_raw_archive({{".", root}});
    machine.write("s.dat", std::string(image.begin(), image.end()));
    // The patch directory must exist before arc_open takes it as its third argument; plain files
    // written later land in it.
    ASSERT_EQ(os::dir_create("C:\\patch"), 0);
    ASSERT_EQ(arc_open("C:\\s.dat", nullptr, "C:\\patch"), 0);
  }
  // Also ends any stream a failed assertion left open.
  void TearDown() override { arc_close_all(); }

  // Reads until afile_getc returns a negative value, so the result is the whole stream as the open
  // mode translates it.
  static std::vector<int> getc_all(ArchiveFile* f) {
    std::vector<int> out;
    for (int c; (c = afile_getc(f)) >= 0;)
      out.push_back(c);
    return out;
  }

  test_support::TempPrefix machine;
};

// In "r" mode, CR LF (65,13,10,66) reads as a single LF through getc, but afile_read still returns
// all four raw bytes. "rb" keeps every byte. A lone CR at the end stays a CR even in "rt", because
// no LF follows it.
TEST_F(StreamTest, TextModeJoinsCarriageReturnAndLineFeed) {
  for (const char* type : kTypes) {
    const std::string crlf = std::string("crlf") + type;
    ArchiveFile* f = afile_open(crlf.c_str(), "r");
    ASSERT_NE(f, nullptr) << type;
    EXPECT_EQ(getc_all(f), (std::vector<int>{65, 10, 66})) << type;
    // getc_all left the stream at the end.
    afile_rewind(f);
    char buffer[8];
    EXPECT_EQ(afile_read(buffer, 1, sizeof buffer, f), 4u) << type; // no translation
    afile_close(f);

    f = afile_open(crlf.c_str(), "rb");
    EXPECT_EQ(getc_all(f), (std::vector<int>{65, 13, 10, 66})) << type;
    afile_close(f);

    f = afile_open((std::string("cr") + type).c_str(), "rt");
    EXPECT_EQ(getc_all(f), (std::vector<int>{65, 13})) << type;
    afile_close(f);
  }
}

// Reading ARC_CHUNK_SIZE - 1 bytes stops just before the CR. getc must then load the next chunk to
// find the LF, return 10, and move past both bytes to ARC_CHUNK_SIZE + 1.
TEST_F(StreamTest, ALineEndSplitByAChunkBorderIsJoined) {
  for (const char* type : kTypes) {
    ArchiveFile* f = afile_open((std::string("border") + type).c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<char> skip(ARC_CHUNK_SIZE - 1);
    ASSERT_EQ(afile_read(skip.data(), 1, skip.size(), f), skip.size());
    EXPECT_EQ(afile_getc(f), 10) << type;
    EXPECT_EQ(afile_tell(f), static_cast<long>(ARC_CHUNK_SIZE + 1)) << type;
    EXPECT_EQ(afile_getc(f), 'z') << type;
    afile_close(f);
  }
}

// A one-byte buffer has room only for the terminator, so gets fails without consuming anything.
// The second line "B" has no line end and still comes back; after it gets returns nullptr.
TEST_F(StreamTest, GetsReadsLines) {
  for (const char* type : kTypes) {
    ArchiveFile* f = afile_open((std::string("crlf") + type).c_str(), "r");
    char line[16];
    EXPECT_EQ(afile_gets(line, 1, f), nullptr);
    EXPECT_EQ(afile_tell(f), 0);
    ASSERT_EQ(afile_gets(line, sizeof line, f), line);
    EXPECT_STREQ(line, "A\n");
    ASSERT_EQ(afile_gets(line, sizeof line, f), line);
    EXPECT_STREQ(line, "B");
    EXPECT_EQ(afile_gets(line, sizeof line, f), nullptr);
    afile_close(f);
  }
}

// Origins 0, 1 and 2 count from the start, the current position and the end. Seeking to the length
// (4) succeeds and sets eof. Positions past it or below zero, and origin 3, fail and leave the
// position at 4. Then -3 from the end gives 1 and clears eof, and +1 from there gives 2, the LF
// byte.
TEST_F(StreamTest, SeekStaysWithinTheMember) {
  for (const char* type : kTypes) {
    ArchiveFile* f = afile_open((std::string("crlf") + type).c_str(), "rb");
    EXPECT_EQ(afile_seek(f, 4, 0), 0);
    EXPECT_EQ(afile_eof(f), 1);
    EXPECT_EQ(afile_getc(f), -1);
    EXPECT_EQ(afile_seek(f, 5, 0), -1);
    EXPECT_EQ(afile_seek(f, -1, 0), -1);
    EXPECT_EQ(afile_seek(f, 0, 3), -1);
    EXPECT_EQ(afile_tell(f), 4);
    EXPECT_EQ(afile_seek(f, -3, 2), 0);
    EXPECT_EQ(afile_eof(f), 0);
    EXPECT_EQ(afile_seek(f, 1, 1), 0);
    EXPECT_EQ(afile_getc(f), 10) << type;
    EXPECT_EQ(afile_length(f), 4);
    afile_close(f);
  }
}

// Jumps into the third chunk and then back into the first, so an earlier chunk must be fetched
// again.
TEST_F(StreamTest, SeeksAcrossChunksAndBack) {
  const Bytes data = three_chunks();
  for (const char* type : kTypes) {
    ArchiveFile* f = afile_open((std::string("three") + type).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(afile_seek(f, 2 * ARC_CHUNK_SIZE + 500, 0), 0);
    EXPECT_EQ(afile_getc(f), data[2 * ARC_CHUNK_SIZE + 500]) << type;
    EXPECT_EQ(afile_seek(f, 100, 0), 0);
    std::vector<std::uint8_t> got(50);
    ASSERT_EQ(afile_read(got.data(), 1, got.size(), f), got.size());
    EXPECT_EQ(got, Bytes(data.begin() + 100, data.begin() + 150)) << type;
    afile_close(f);
  }
}

// `at` models the expected position. After every step, tell must equal it and eof must be 1
// exactly when it equals the size.
TEST_F(StreamTest, RandomSeeksAndReadsMatchTheData) {
  const Bytes data = three_chunks();
  const auto size = static_cast<long>(data.size());
  for (const char* type : kTypes) {
    std::mt19937 rng(17);
    ArchiveFile* f = afile_open((std::string("three") + type).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    long at = 0;
    for (int step = 0; step < 400; ++step) {
      switch (rng() % 4) {
      case 0: { // seek, sometimes out of range
        const int origin = static_cast<int>(rng() % 3);
        // Offsets run from -100 to size + 99 past the origin; for origin 2 the size is subtracted
        // first. Example: origin 2 and a draw of 150 give offset 50 - size, so the target is 50.
        const long offset = static_cast<long>(rng() % (data.size() + 200)) - 100 - (origin == 2 ? size : 0);
        const long target = offset + (origin == 0 ? 0 : origin == 1 ? at : size);
        const bool fits = target >= 0 && target <= size;
        ASSERT_EQ(afile_seek(f, offset, origin), fits ? 0 : -1) << type << " step " << step;
        if (fits)
          at = target;
        break;
      }
      case 1:
      case 2: { // read, often across chunk borders
        const std::size_t want = rng() % 20000;
        std::vector<std::uint8_t> got(want);
        const std::size_t n = afile_read(got.data(), 1, want, f);
        // Near the end a read returns only what is left: min(want, size - at).
        ASSERT_EQ(n, std::min<std::size_t>(want, static_cast<std::size_t>(size - at)))
            << type << " step " << step;
        got.resize(n);
        ASSERT_EQ(got, Bytes(data.begin() + at, data.begin() + at + static_cast<long>(n)))
            << type << " step " << step;
        at += static_cast<long>(n);
        break;
      }
      default:
        // At the end getc returns -1 and the position does not move.
        ASSERT_EQ(afile_getc(f), at < size ? data[static_cast<std::size_t>(at++)] : -1)
            << type << " step " << step;
      }
      ASSERT_EQ(afile_tell(f), at);
      ASSERT_EQ(afile_eof(f), at == size ? 1 : 0);
    }
    afile_rewind(f);
    EXPECT_EQ(afile_getc(f), data[0]);
    afile_close(f);
  }
}

// The BE member holds 7 bytes: a be32 read gives 0x12345678, a be16 read gives 0xABCD, one u8 read
// gives 1, and the next u8 read fails. Three be16 words use 6 bytes, so the third is 0xABCD. Two
// be32 words need 8 bytes, so that read fails, yet the first word is already filled.
TEST_F(StreamTest, ReadsBigEndianIntegers) {
  for (const char* type : kTypes) {
    ArchiveFile* f = afile_open((std::string("be") + type).c_str(), "rb");
    std::uint32_t v32 = 0;
    std::uint16_t v16 = 0;
    std::uint8_t v8 = 0;
    EXPECT_EQ(afile_read_be32(f, v32), 0);
    EXPECT_EQ(v32, 0x12345678u) << type;
    EXPECT_EQ(afile_read_be16(f, v16), 0);
    EXPECT_EQ(v16, 0xABCD) << type;
    EXPECT_EQ(afile_read_u8(f, v8), 0);
    EXPECT_EQ(v8, 1);
    EXPECT_EQ(afile_read_u8(f, v8), -1);
    afile_rewind(f);
    std::uint16_t words[3] = {};
    EXPECT_EQ(afile_read_be16_array(f, words, 3), 0);
    EXPECT_EQ(words[2], 0xABCD);
    afile_rewind(f);
    std::uint32_t longs[2] = {};
    EXPECT_EQ(afile_read_be32_array(f, longs, 2), -1); // only 7 bytes
    EXPECT_EQ(longs[0], 0x12345678u);
    afile_close(f);
  }
}

// Writes never alter a member: putc, puts, printf and write_be32 return -1, and the bytes read
// afterwards are still the original four.
TEST_F(StreamTest, MembersAreReadOnly) {
  for (const char* type : kTypes) {
    ArchiveFile* f = afile_open((std::string("crlf") + type).c_str(), "rb");
    const char text[] = "hello";
    EXPECT_EQ(afile_write(text, 1, 5, f), 4u);
    EXPECT_EQ(afile_putc('x', f), -1);
    EXPECT_EQ(afile_puts("x", f), -1);
    EXPECT_EQ(afile_printf(f, "%d", 1), -1);
    EXPECT_EQ(afile_write_be32(f, 1), -1);
    EXPECT_EQ(getc_all(f), (std::vector<int>{65, 13, 10, 66}));
    afile_close(f);
  }
}

// plain.bin is no member, so "wb" creates a host file. Its 22 bytes are 8 from the be32 array, 2
// from be16 0x0D0A, 1 from putc, 5 from "line\n" and 6 from "key=7\n". putc returns the character;
// puts and printf return 0.
TEST_F(StreamTest, PlainFilesUseTheHostFunctions) {
  ArchiveFile* f = afile_open("plain.bin", "wb");
  ASSERT_NE(f, nullptr);
  const std::uint32_t longs[] = {0x01020304, 0xA0B0C0D0};
  EXPECT_EQ(afile_write_be32_array(f, longs, 2), 0);
  EXPECT_EQ(afile_write_be16(f, 0x0D0A), 0);
  EXPECT_EQ(afile_putc('Q', f), 'Q');
  EXPECT_EQ(afile_puts("line\n", f), 0);
  EXPECT_EQ(afile_printf(f, "%s=%d\n", "key", 7), 0);
  EXPECT_EQ(afile_close(f), 0);
  EXPECT_EQ(machine.read("patch/plain.bin"),
            std::string("\x01\x02\x03\x04\xA0\xB0\xC0\xD0\x0D\x0AQline\nkey=7\n", 22));

  f = afile_open("plain.bin", "rb");
  ASSERT_NE(f, nullptr);
  // A host file opened "rb" carries the binary and plain flags together.
  EXPECT_EQ(f->flags, AFILE_BINARY | AFILE_PLAIN);
  EXPECT_EQ(afile_length(f), 22);
  std::uint32_t v = 0;
  EXPECT_EQ(afile_read_be32(f, v), 0);
  EXPECT_EQ(v, 0x01020304u);
  // Offset 11 (8 + 2 + 1) is where "line\n" starts, so after gets the position is 16.
  EXPECT_EQ(afile_seek(f, 11, 0), 0);
  char line[16];
  EXPECT_STREQ(afile_gets(line, sizeof line, f), "line\n");
  EXPECT_EQ(afile_tell(f), 16);
  afile_close(f);

  // Text mode on plain files is the host's: CR LF on disk.
  f = afile_open("text.txt", "w");
  afile_puts("a\n", f);
  afile_close(f);
  // The "w" mode turned "a\n" into "a\r\n".
  EXPECT_EQ(machine.read("patch/text.txt"), "a\r\n");
}

// Every function given a null stream returns its failure value (0 items, -1 or nullptr), and
// rewind simply returns. A null buffer on a valid stream reads nothing and leaves the position at
// 0.
TEST_F(StreamTest, ANullStreamFails) {
  char buffer[4];
  std::uint32_t v = 0;
  EXPECT_EQ(afile_read(buffer, 1, 4, nullptr), 0u);
  EXPECT_EQ(afile_getc(nullptr), -1);
  EXPECT_EQ(afile_gets(buffer, 4, nullptr), nullptr);
  EXPECT_EQ(afile_seek(nullptr, 0, 0), -1);
  EXPECT_EQ(afile_tell(nullptr), -1);
  EXPECT_EQ(afile_eof(nullptr), -1);
  EXPECT_EQ(afile_length(nullptr), -1);
  EXPECT_EQ(afile_write(buffer, 1, 4, nullptr), 0u);
  EXPECT_EQ(afile_putc('a', nullptr), -1);
  EXPECT_EQ(afile_puts("a", nullptr), -1);
  EXPECT_EQ(afile_printf(nullptr, "a"), -1);
  EXPECT_EQ(afile_read_be32(nullptr, v), -1);
  EXPECT_EQ(afile_write_u8(nullptr, 1), -1);
  EXPECT_EQ(afile_close(nullptr), -1);
  afile_rewind(nullptr);
  ArchiveFile* f = afile_open("crlf.l", "rb");
  EXPECT_EQ(afile_read(nullptr, 1, 4, f), 0u);
  EXPECT_EQ(afile_tell(f), 0);
  afile_close(f);
}

} // namespace
