/*
 * Checks the LZSS decoder, both from memory and from an os::File, against hand-built streams, a
 * separate reference decoder and the packing tool's encoder. As the cases trace it, each flag byte
 * governs eight items, low bit first: a 1 is one literal byte, and a 0 is a two-byte reference
 * into a 4096-byte ring that starts as spaces and is written from position 4078. A reference holds
 * a 12-bit position (the first byte plus the top four bits of the second) and a length equal to
 * the second byte's low four bits plus 3. Decoding stops when either the packed bytes or the
 * output capacity run out.
 */
#include "foundation/lzss.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/reference_lzss.h"
#include "common/temp_prefix.h"
#include "os/file.h"
#include "tools/packing/lzss_encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// Sizes the buffer to the capacity, then shrinks it to the count lzss_unpack_memory reports.
Bytes unpack(const Bytes& packed, std::size_t capacity) {
  Bytes out(capacity);
  out.resize(lzss_unpack_memory(packed, out.data(), capacity));
  return out;
}

struct CodecCase {
  const char* what;
  Bytes packed;
  std::size_t capacity;
  std::string expected;
};

TEST(LzssUnpack, DecodesTheFormatsCases) {
  // Traces: in "stream ends inside a reference" one literal is followed by only one of the two
  // reference bytes, so just "A" comes out; "capacity stops a reference midway" yields the literal
  // and 6 of the 18 repeats; "reference wrapping the ring" has position 0xFFF and length 3, so it
  // reads 4095, 0 and 1.
  const std::vector<CodecCase> cases = {
      {"eight literals", {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, 100, "ABCDEFGH"},
      {"reference to position 0 is three spaces", {0x00, 0x00, 0x00}, 100, "   "},
      // After one literal r = 4079; p = 4078 = 0xFEE, n = 18.
      {"overlapping reference repeats the last byte", {0x01, 'X', 0xEE, 0xFF}, 100, std::string(19, 'X')},
      {"packed length 0", {}, 100, ""},
      {"stream ends inside a reference", {0x01, 'A', 0x00}, 100, "A"},
      {"stream ends after a flag byte",
       {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0xFF},
       100,
       "ABCDEFGH"},
      {"capacity stops literals", {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, 5, "ABCDE"},
      {"capacity stops a reference midway", {0x01, 'X', 0xEE, 0xFF}, 7, "XXXXXXX"},
      {"capacity 0", {0xFF, 'A'}, 0, ""},
      // Positions 4078-4095 have not been written by the stream yet; they
      // decode as spaces on every call.
      {"reference into the unwritten ring end", {0x00, 0xEE, 0xF3}, 100, std::string(6, ' ')},
      {"reference wrapping the ring", {0x00, 0xFF, 0xF0}, 100, "   "},
  };
  for (const CodecCase& c : cases) {
    const Bytes out = unpack(c.packed, c.capacity);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.what;
  }
}

TEST(LzssUnpack, AgreesWithTheReferenceDecoderOnArbitraryStreams) {
  // Random bytes are valid streams too; they exercise the whole-group path,
  // the checked tail, every capacity boundary and references anywhere.
  std::mt19937 rng(1234);
  for (int round = 0; round < 3000; ++round) {
    // Packed lengths from 0 to 399 bytes of random content.
    Bytes packed(rng() % 400);
    for (auto& b : packed)
      b = static_cast<std::uint8_t>(rng());
    // Half the rounds use a capacity below 3000, which stops output mid-stream. The rest use 1
    // MiB, more than 400 packed bytes can expand to at 18 bytes per two-byte reference.
    const std::size_t capacity = rng() % 2 == 0 ? rng() % 3000 : 1u << 20;
    const Bytes expected = test_support::reference_lzss_decode(packed, capacity);
    ASSERT_EQ(unpack(packed, capacity), expected) << "round " << round;
  }
}

TEST(LzssUnpack, RoundTripsThroughTheEncoder) {
  std::mt19937 rng(99);
  Bytes random(100000);
  for (auto& b : random)
    b = static_cast<std::uint8_t>(rng());
  Bytes text;
  while (text.size() < 200000) {
    const std::string line = "line " + std::to_string(rng() % 1000) + " of the install script\r\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  Bytes abc;
  for (int i = 0; i < 30000; ++i)
    abc.push_back(static_cast<std::uint8_t>("abc"[i % 3]));
  Bytes exactly_chunk(16384);
  Bytes chunk_plus_one(16385);
  for (std::size_t i = 0; i < chunk_plus_one.size(); ++i) {
    // Sizes on either side of 16384 bytes, filled with a pattern that rises by 1 or 2 per byte and
    // wraps at 256.
    chunk_plus_one[i] = static_cast<std::uint8_t>(i * 7 / 5);
    if (i < exactly_chunk.size())
      exactly_chunk[i] = chunk_plus_one[i];
  }
  const std::vector<std::pair<const char*, Bytes>> inputs = {
      {"empty", {}},
      {"one byte", {42}},
      {"random", random},
      {"text", text},
      {"repeating abc", abc},
      {"zeros", Bytes(50000, 0)},
      {"spaces", Bytes(50000, ' ')},
      {"16384 bytes", exactly_chunk},
      {"16385 bytes", chunk_plus_one},
  };
  for (const auto& [what, data] : inputs) {
    const Bytes packed = lzss_encode(data);
    EXPECT_EQ(unpack(packed, data.size()), data) << what;
    // Each packed stream must also decode through the reference decoder, so the round trip cannot
    // depend on a quirk of lzss_unpack_memory.
    EXPECT_EQ(test_support::reference_lzss_decode(packed, data.size()), data) << what;
    if (data.size() > 1000) {
      // At worst every byte is a literal costing nine bits, which is 9/8 of the input plus one
      // final flag byte.
      EXPECT_LE(packed.size(), data.size() * 9 / 8 + 1) << what;
    }
  }
  // Eight 18-byte references cover 144 input bytes with 17 packed bytes, well under one eighth.
  EXPECT_LT(lzss_encode(abc).size(), abc.size() / 8); // 18 bytes per 2-byte reference
  EXPECT_LT(lzss_encode(text).size(), text.size() / 2);
  // Leading spaces are found in the initial dictionary: 40 spaces are three
  // references and a flag byte.
  EXPECT_EQ(lzss_encode(Bytes(40, ' ')).size(), 7u);
}

class LzssFile : public ::testing::Test {
protected:
  // Each test gets its own temporary prefix to write packed files into.
  test_support::TempPrefix machine;
};

TEST_F(LzssFile, ReadsExactlyThePackedBytesThroughTheBufferedInput) {
  std::mt19937 rng(7);
  std::string data;
  while (data.size() < 20000)
    data += "chunk " + std::to_string(rng() % 50) + ";";
  const Bytes plain = bytes_of(data);
  const Bytes packed = lzss_encode(plain);
  ASSERT_GT(packed.size(), 3000u); // several 1024-byte refills
  // The trailer after the packed bytes would show up in the position check if the decoder read
  // past the length it was given.
  machine.write("packed.bin", std::string(packed.begin(), packed.end()) + "TRAILER");

  os::File* file = os::file_open(test_support::TempPrefix::win_path("packed.bin"), "rb");
  ASSERT_NE(file, nullptr);
  Bytes out(plain.size());
  // The packed length, not the end of the file, tells lzss_unpack how many bytes to consume.
  EXPECT_EQ(lzss_unpack(*file, out.data(), packed.size(), out.size()), plain.size());
  EXPECT_EQ(out, plain);
  // The file is left right after the packed bytes, not further.
  EXPECT_EQ(os::file_tell(*file), static_cast<long>(packed.size()));
  os::file_close(file);
}

TEST_F(LzssFile, AFileShorterThanThePackedLengthGivesFewerBytes) {
  const Bytes plain = bytes_of(std::string(5000, 'q') + "tail of the member");
  const Bytes packed = lzss_encode(plain);
  // Cuts at the start, after one byte, halfway and one byte short. Each short file must decode
  // like the same truncated bytes in memory, as if the stream simply ended there.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, packed.size() / 2, packed.size() - 1}) {
    const Bytes truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    machine.write("cut.bin", std::string(truncated.begin(), truncated.end()));
    os::File* file = os::file_open(test_support::TempPrefix::win_path("cut.bin"), "rb");
    ASSERT_NE(file, nullptr);
    Bytes out(plain.size());
    out.resize(lzss_unpack(*file, out.data(), packed.size(), out.size()));
    os::file_close(file);
    EXPECT_EQ(out, test_support::reference_lzss_decode(truncated, plain.size())) << "cut at " << cut;
    EXPECT_LT(out.size(), plain.size());
  }
}

} // namespace
