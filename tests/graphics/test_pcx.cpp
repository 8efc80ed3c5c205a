// PCX decoding and the picture operations by name, on files assembled byte
// by byte here.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "foundation/archive.h"
#include "foundation/support_archive.h"
#include "foundation/track_memory.h"
#include "graphics/datafile.h"
#include "graphics/pcx.h"
#include "support_color.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a 128-byte header: manufacturer 10, encoding 1, 8 bits a pixel, with the corners and
// bytes per line as little-endian 16-bit fields, so put16(66, 300) stores 0x2C then 0x01.
Bytes header(int version, int xmin, int ymin, int xmax, int ymax, int bytes_per_line, int planes = 1) {
  Bytes h(128, 0);
  h[0] = 10;
  h[1] = static_cast<std::uint8_t>(version);
  h[2] = 1;
  h[3] = 8;
  const auto put16 = [&](int at, int v) {
    h[at] = static_cast<std::uint8_t>(v & 0xFF);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(4, xmin);
  put16(6, ymin);
  put16(8, xmax);
  put16(10, ymax);
  h[65] = static_cast<std::uint8_t>(planes);
  put16(66, bytes_per_line);
  return h;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A marker byte, then 768 palette bytes seed + i * 7, wrapping modulo 256, so a test can tell
// whose palette was read.
Bytes palette_tail(std::uint8_t marker, std::uint8_t seed) {
  Bytes tail{marker};
  for (int i = 0; i < 768; ++i)
    tail.push_back(static_cast<std::uint8_t>(seed + i * 7));
  return tail;
}

// Owns the loader's result and frees it through the tracker even when an assertion returns early;
// width and height start at -1 so an unset value shows.
struct Loaded {
  std::uint8_t* pixels = nullptr;
  int width = -1, height = -1;
  Loaded(const Bytes& file, std::uint8_t* palette) {
    pixels = pcx_load_memory(file, &width, &height, palette);
  }
  ~Loaded() {
    if (pixels != nullptr)
      track_free(pixels, "test", __LINE__);
  }
  // Rows lie width pixels apart in the output, whatever the bytes per line.
  Bytes row(int y) const { return Bytes(pixels + y * width, pixels + (y + 1) * width); }
};

TEST(Pcx, PaddedRowsAreOverwrittenByTheNextRow) {
  // xmin 10..xmax 19: 10 wide; 12 bytes per line, so 2 padding bytes a row.
  Bytes data;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 10; ++x)
      data.push_back(static_cast<std::uint8_t>(y * 16 + x + 1));
    // Padding bytes 0x3E and 0x3F land at columns 10 and 11, which the next row then overwrites
    // from its own start at y * 10.
    data.push_back(0x3E);
    data.push_back(0x3F);
  }
  // The buffer holds (height - 1) * width + bytes per line = 2 * 10 + 12 = 32 bytes, which is why
  // the last row's padding is still inside.
  Loaded image(header(5, 10, 0, 19, 2, 12) + data, nullptr);
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.width, 10);
  EXPECT_EQ(image.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(image.pixels[y * 10 + x], y * 16 + x + 1) << x << "," << y;
  }
  // The last row's padding stays inside the allocation, after the picture.
  EXPECT_EQ(image.pixels[30], 0x3E);
  EXPECT_EQ(image.pixels[31], 0x3F);
}

TEST(Pcx, RunsCarryAcrossRowEndsAndEmptyRunsWriteNothing) {
  // 5 x 2, bytes per line 5: "1 2 3" then 0xC3 7 (three 7s: two end row 0,
  // one starts row 1), a run of nothing (0xC0 9), then 0xC4 200 fills row 1.
  const Bytes data{1, 2, 3, 0xC3, 7, 0xC0, 9, 0xC4, 200};
  Loaded image(header(5, 0, 0, 4, 1, 5) + data, nullptr);
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.row(0), (Bytes{1, 2, 3, 7, 7}));
  EXPECT_EQ(image.row(1), (Bytes{7, 200, 200, 200, 200}));
}

TEST(Pcx, VersionFivePaletteAfterTheMarker) {
  const Bytes pixels{0xC2, 5, 0xC2, 6}; // 2 x 2
  const Bytes file = header(5, 0, 0, 1, 1, 2) + pixels + palette_tail(12, 3);
  // Filled with 0xAA so an untouched buffer can be told from one the loader wrote.
  Bytes palette(768, 0xAA);
  Loaded image(file, palette.data());
  ASSERT_NE(image.pixels, nullptr);
  // Version 5 with marker 12 copies exactly the file's last 768 bytes into the buffer.
  EXPECT_EQ(palette, Bytes(file.end() - 768, file.end()));

  // Version 3, or no marker byte: the palette buffer is untouched.
  for (const Bytes& other : {header(3, 0, 0, 1, 1, 2) + pixels + palette_tail(12, 9),
                             header(5, 0, 0, 1, 1, 2) + pixels + palette_tail(13, 9)}) {
    Bytes kept(768, 0x5A);
    Loaded again(other, kept.data());
    ASSERT_NE(again.pixels, nullptr);
    // The pixels still decode; only the palette is skipped.
    EXPECT_EQ(again.row(1), (Bytes{6, 6}));
    EXPECT_EQ(kept, Bytes(768, 0x5A));
  }
}

TEST(Pcx, DamagedFilesAreRefused) {
  const Bytes good_data{0xC4, 1, 0xC4, 2}; // 4 x 2
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"short header", Bytes(100, 0)},
      {"data ends in a row", header(5, 0, 0, 3, 1, 4) + Bytes{0xC4, 1, 2}},
      {"data ends inside a run", header(5, 0, 0, 3, 1, 4) + Bytes{0xC4, 1, 0xC4}},
      {"xmax before xmin", header(5, 5, 0, 4, 1, 4) + good_data},
      {"ymax before ymin", header(5, 0, 3, 3, 1, 4) + good_data},
      {"rows narrower than the picture", header(5, 0, 0, 3, 1, 3) + good_data},
      {"no planes", header(5, 0, 0, 3, 1, 4, 0) + good_data},
      {"too large", header(5, 0, 0, 65535, 65535, 65535) + good_data},
  };
  // Each case breaks one rule: a header under 128 bytes, data that stops before the last row is
  // full, an inverted corner, fewer bytes per line than pixels, zero planes, or a 65536 x 65536
  // picture.
  for (const auto& c : cases) {
    // The tracked total is compared so that a refused file must free whatever it allocated before
    // giving up.
    const int live = track_get_total();
    Loaded image(c.file, nullptr);
    EXPECT_EQ(image.pixels, nullptr) << c.what;
    EXPECT_EQ(track_get_total(), live) << c.what;
  }
}

// The format read byte by byte: each token gives a count of one value,
// written row by row at `width` apart. Empty when the data ends first.
std::optional<Bytes> plain_decode(const Bytes& data, int width, int height, std::size_t row_bytes) {
  // Same size as the loader's buffer, with the last row's padding after the picture: width 10,
  // height 3 and row_bytes 12 give 32.
  Bytes out(static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(width) + row_bytes);
  std::size_t at = 0, pending = 0;
  std::uint8_t value = 0;
  for (int row = 0; row < height; ++row) {
    for (std::size_t k = 0; k < row_bytes; ++k) {
      // pending survives from row to row, so a run started near a row's end goes on into the next
      // row.
      while (pending == 0) {
        if (at == data.size())
          return std::nullopt;
        const std::uint8_t byte = data[at++];
        // Bytes below 0xC0 are single literals; from 0xC0 up, the low six bits give a count of 0
        // to 63 for the byte that follows.
        if (byte < 0xC0) {
          pending = 1;
          value = byte;
          continue;
        }
        if (at == data.size())
          return std::nullopt;
        // A count of 0 consumes two bytes and writes nothing; the while loop then reads another
        // token.
        pending = byte & 0x3F;
        value = data[at++];
      }
      // Padding bytes fall at k >= width, into the next row's start, and are then overwritten, as
      // in the loader.
      out[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + k] = value;
      --pending;
    }
  }
  return out;
}

TEST(Pcx, RandomPicturesDecodeAsTheFormatReadsByteByByte) {
  // A fixed seed makes every round repeat identically.
  std::mt19937 random(1995);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int width = 1 + static_cast<int>(random() % 300);
    const int height = 1 + static_cast<int>(random() % 6);
    // Zero to two padding bytes a row.
    const std::size_t row_bytes = static_cast<std::size_t>(width) + random() % 3;
    // Literals, short and long runs and runs of nothing, in a mix that
    // changes from round to round, for a little more than the picture.
    const unsigned run_share = random() % 100;
    Bytes data;
    // made counts decoded bytes, so the data covers all rows plus 40 spare unless cut below.
    for (std::size_t made = 0; made < static_cast<std::size_t>(height) * row_bytes + 40;) {
      if (random() % 100 < run_share) {
        // A quarter of runs may be up to 63 long, the rest up to 16; 0xC0 | count stays a run byte
        // because count never exceeds 63.
        const std::size_t count = random() % 4 == 0 ? random() % 64 : random() % 17;
        data.push_back(static_cast<std::uint8_t>(0xC0 | count));
        data.push_back(static_cast<std::uint8_t>(random()));
        made += count;
      } else {
        data.push_back(static_cast<std::uint8_t>(random() % 0xC0));
        ++made;
      }
    }
    // Every fourth picture loses the end of its data.
    if (round % 4 == 0)
      data.resize(random() % data.size());
    const std::optional<Bytes> expected = plain_decode(data, width, height, row_bytes);
    Loaded image(header(5, 0, 0, width - 1, height - 1, static_cast<int>(row_bytes)) + data, nullptr);
    // The loader must succeed exactly when the reference decode does, and then match it byte for
    // byte, padding tail included.
    ASSERT_EQ(image.pixels != nullptr, expected.has_value());
    if (expected) {
      EXPECT_EQ(Bytes(image.pixels, image.pixels + expected->size()), *expected);
    }
  }
}

// Files by name go through the archive layer's plain-file streams.
class PictureFiles : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(arc_open(nullptr, "", "C:\\"), 0); }
  // Closing every archive undoes the open in SetUp, so each test starts with none.
  void TearDown() override { arc_close_all(); }
  test_support::TempPrefix machine;
  void put(const char* name, const Bytes& bytes) {
    machine.write(name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(PictureFiles, OnlyPcxNamesLoad) {
  const Bytes file = header(5, 0, 0, 1, 0, 2) + Bytes{4, 9} + palette_tail(12, 1);
  // Every name gets the same valid 2 x 1 file, so only the name decides whether image_load accepts
  // it.
  for (const char* name : {"a.pcx", "B.PCX", "c.bmp", "nodot", "d.pcx.bak", "e.pc"})
    put(name, file);
  const struct {
    const char* name;
    bool loads;
  } cases[] = {{"a.pcx", true},      {"B.PCX", true}, {"c.bmp", false},      {"nodot", false},
               {"d.pcx.bak", false}, {"e.pc", false}, {"missing.pcx", false}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    std::uint8_t* pixels = image_load(c.name, &w, &h);
    EXPECT_EQ(pixels != nullptr, c.loads) << c.name;
    if (pixels != nullptr) {
      EXPECT_EQ(w, 2);
      EXPECT_EQ(pixels[1], 9);
      track_free(pixels, "test", __LINE__);
    }
  }
  // image_palette exposes the palette read from the file's tail.
  EXPECT_EQ(Bytes(image_palette(), image_palette() + 768), Bytes(file.end() - 768, file.end()));
}

TEST_F(PictureFiles, RemappedPixelsTakeTheScreensNearestEntryAndKeepZero) {
  // The screen: a random palette through the colour table.
  std::mt19937 random(31);
  const auto screen = random_palette8(random);
  ASSERT_EQ(color_build_table(screen.data(), nullptr), 0);
  // A 16 x 16 picture holding every index once, with its own palette.
  Bytes data;
  for (int i = 0; i < 256; ++i) {
    if (i >= 0xC0)
      data.push_back(0xC1); // values with both top bits go in runs of one
    data.push_back(static_cast<std::uint8_t>(i));
  }
  Bytes tail = palette_tail(12, 0);
  // Byte 0 stays marker 12; the 768 palette bytes are replaced with random ones.
  for (std::size_t i = 1; i < tail.size(); ++i)
    tail[i] = static_cast<std::uint8_t>(random());
  put("pic.pcx", header(5, 0, 0, 15, 15, 16) + data + tail);
  int w = 0, h = 0;
  std::uint8_t* pixels = image_load_remapped("pic.pcx", &w, &h);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(w * h, 256);
  // Index 0 is never remapped.
  EXPECT_EQ(pixels[0], 0);
  for (int i = 1; i < 256; ++i) {
    // Each entry is cut to five bits a channel and looked up in the screen's table: (66, 130, 255)
    // gives 8, 16, 31 and key 8 * 1024 + 16 * 32 + 31 = 8735.
    const int r = tail[1 + 3 * i] / 8, g = tail[2 + 3 * i] / 8, b = tail[3 + 3 * i] / 8;
    EXPECT_EQ(pixels[i], color_table[r * 1024 + g * 32 + b]) << i;
  }
  track_free(pixels, "test", __LINE__);
}

TEST(PictureMembers, LoadFromEveryStorageTypeOfTheArchive) {
  test_support::TempPrefix machine;
  // 30 x 20 with long runs and single pixels, and a palette.
  Bytes data;
  for (int y = 0; y < 20; ++y) {
    // 0xC0 | 17 = 0xD1: seventeen copies of y, then thirteen literals 17 to 29, all below 0xC0.
    data.push_back(0xC0 | 17);
    data.push_back(static_cast<std::uint8_t>(y));
    for (int x = 17; x < 30; ++x)
      data.push_back(static_cast<std::uint8_t>(x));
  }
  const Bytes file = header(5, 0, 0, 29, 19, 30) + data + palette_tail(12, 40);
  // The index is searched by name, so its members go in sorted order.
  const std::vector<test_support::RawMember> members = {test_support::chunked_member("CHUNKED.PCX", file),
                                                        test_support::lzss_member("PACKED.PCX", file),
                                                        test_support::stored_member("STORED.PCX", file)};
  const Bytes image = test_support::build_raw_archive({{".", members}});
  machine.write("pics.dat", std::string(image.begin(), image.end()));
  ASSERT_EQ(arc_open("C:\\pics.dat", "", nullptr), 0);
  // Names are asked for in lower case but stored in upper case, so the lookup must ignore case.
  for (const char* name : {"packed.pcx", "stored.pcx", "chunked.pcx"}) {
    // The palette is cleared before each load, so each member must write its own.
    std::fill_n(image_palette(), 768, 0);
    int w = 0, h = 0;
    std::uint8_t* pixels = image_load(name, &w, &h);
    ASSERT_NE(pixels, nullptr) << name;
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x)
        ASSERT_EQ(pixels[y * 30 + x], x < 17 ? y : x) << name << " " << x << "," << y;
    }
    EXPECT_EQ(Bytes(image_palette(), image_palette() + 768), Bytes(file.end() - 768, file.end())) << name;
    track_free(pixels, "test", __LINE__);
  }
  arc_close_all();
}

} // namespace
