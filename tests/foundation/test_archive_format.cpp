// The string map image header: read from and written as four big-endian
// integers, and the headers that can describe an image.

#include <gtest/gtest.h>

#include "foundation/archive_format.h"

namespace {

TEST(MapImageHeader, FourBigEndianIntegers) {
  const MapImageHeaderBytes bytes{0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x02, 0x00,
                                  0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00};
  const MapImageHeader header = map_image_header_parse(bytes);
  EXPECT_EQ(header.count, 0x102);
  EXPECT_EQ(header.capacity, 0x200);
  EXPECT_EQ(header.data_size, 16);
  EXPECT_EQ(map_image_header_bytes(header), bytes);

  // The top bit makes a negative number, as the reader's signed fields do.
  const MapImageHeaderBytes negative{0xFF, 0xFF, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x00,
                                     0x7F, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0};
  const MapImageHeader parsed = map_image_header_parse(negative);
  EXPECT_EQ(parsed.count, -2);
  EXPECT_EQ(parsed.capacity, INT32_MIN);
  EXPECT_EQ(parsed.data_size, INT32_MAX);
  EXPECT_EQ(map_image_header_bytes(parsed), negative);
}

TEST(MapImageHeader, OnlyHeadersThatCanDescribeAnImageAreValid) {
  struct Case {
    MapImageHeader header;
    bool valid;
  };
  const Case cases[] = {
      {{.count = 0, .capacity = 0, .data_size = 0}, true},
      {{.count = 3, .capacity = 3, .data_size = 16}, true},
      {{.count = 2, .capacity = 8, .data_size = 0}, true},
      {{.count = 0, .capacity = -5, .data_size = 0}, true},  // no room, no entries
      {{.count = 1, .capacity = 0, .data_size = 0}, false},  // entries without room
      {{.count = 4, .capacity = 3, .data_size = 0}, false},  // more entries than room
      {{.count = -1, .capacity = 3, .data_size = 0}, false}, // negative count
      {{.count = 1, .capacity = 3, .data_size = -16}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_image_header_valid(c.header), c.valid)
        << c.header.count << " " << c.header.capacity << " " << c.header.data_size;
  }
}

} // namespace
