#include "common/temp_prefix.h"
#include "foundation/memory.h"
#include "os/machine.h"
#include "os/path.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/screen_dump.h"
#include "platform/support_fake_device.h"
#include "platform/video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh Wine prefix whose C:\ is the program's current directory.
class ScreenDump : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::platform_reset();
    prefix_.emplace();
    root_ = prefix_->root();
    ASSERT_EQ(os::dir_set_current("C:\\"), 0);
  }

  void TearDown() override {
    prefix_.reset();
    test_support::platform_reset();
  }

  std::string host(const std::string& name) const { return root_ + "/prefix/drive_c/" + name; }

  std::string read(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::optional<test_support::TempPrefix> prefix_;
  std::string root_;
};

// Little-endian, as the BMP fields are written.
void add16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void add32(std::string& out, unsigned v) {
  add16(out, v & 0xFFFF);
  add16(out, v >> 16);
}

// The expected file, field by field.
std::string expected_bmp(int width, int height, const std::vector<std::uint8_t>& pixels,
                         const std::vector<std::uint8_t>& palette) {
  std::string out;
  out += "BM";
  // 1078 = 14 file-header bytes + 40 info-header bytes + 1024 palette bytes. No row padding is
  // added, so this holds only for widths that are multiples of four, such as 12 and 320.
  add32(out, width * height + 1078);
  add16(out, 0);
  add16(out, 0);
  add32(out, 1078);
  add32(out, 40);
  add32(out, width);
  add32(out, height);
  add16(out, 1);
  add16(out, 8);
  add32(out, 0); // compression
  add32(out, 0); // image size
  add32(out, 0);
  add32(out, 0);
  add32(out, 0); // colours used
  add32(out, 0); // important colours
  // Palette entries are six-bit values, scaled by 4 and written blue, green, red, then a zero
  // byte. For example, r 10, g 20, b 63 becomes 252, 80, 40, 0.
  for (int i = 0; i < 256; ++i) {
    out += static_cast<char>(palette[3 * i + 2] * 4);
    out += static_cast<char>(palette[3 * i + 1] * 4);
    out += static_cast<char>(palette[3 * i + 0] * 4);
    out += '\0';
  }
  // The height is positive, so rows go bottom-up: the last image row comes first.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x)
      out += static_cast<char>(pixels[y * width + x]);
  }
  return out;
}

// Values stay below `limit`. A limit of 64 gives palettes of six-bit entries.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned limit, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes)
    b = static_cast<std::uint8_t>(random() % limit);
  return bytes;
}

// The existing scr00000.bmp is left as it was, and the writer takes the next free name. A second
// call moves on to scr00002.bmp.
TEST_F(ScreenDump, WriterProducesTheBmpByteForByteAndSkipsExistingNames) {
  const int width = 12, height = 5;
  const auto pixels = random_bytes(width * height, 256, 1);
  const auto palette = random_bytes(768, 64, 2);
  {
    std::ofstream existing(host("scr00000.bmp"), std::ios::binary);
    existing << "keep me";
  }
  ASSERT_EQ(screen_dump_write_bmp(width, height, pixels.data(), palette.data()), 0);
  EXPECT_EQ(read("scr00000.bmp"), "keep me");
  const std::string expected = expected_bmp(width, height, pixels, palette);
  EXPECT_EQ(expected.size(), 1078u + width * height);
  EXPECT_EQ(read("scr00001.bmp"), expected);
  ASSERT_EQ(screen_dump_write_bmp(width, height, pixels.data(), palette.data()), 0);
  EXPECT_EQ(read("scr00002.bmp"), expected);
}

// Each three-pixel row is padded to four bytes, so the pixel data is 8 bytes. The size field is
// 1086, whose low byte is 1086 - 1024 = 62. The bottom row (pixels 3..5) comes first.
TEST_F(ScreenDump, RowsOfOddWidthsArePaddedToFourBytes) {
  const auto pixels = random_bytes(3 * 2, 256, 3);
  const auto palette = random_bytes(768, 64, 4);
  ASSERT_EQ(screen_dump_write_bmp(3, 2, pixels.data(), palette.data()), 0);
  const std::string file = read("scr00000.bmp");
  ASSERT_EQ(file.size(), 1078u + 8);
  EXPECT_EQ(static_cast<unsigned char>(file[2]), 1078u + 8 - 1024) << "size field low byte";
  const std::string rows = file.substr(1078);
  const std::string expected{
      static_cast<char>(pixels[3]), static_cast<char>(pixels[4]), static_cast<char>(pixels[5]), '\0',
      static_cast<char>(pixels[0]), static_cast<char>(pixels[1]), static_cast<char>(pixels[2]), '\0'};
  EXPECT_EQ(rows, expected);
}

// The window system's part of a dump: the screen image sent through
// screen_blit in two pieces, the cursor through the cursor blitter.
std::vector<std::uint8_t> screen_image;
std::vector<std::uint8_t> cursor_image;
// The rectangle covers the whole screen, so a 320 x 200 screen is drawn as rows 0..99 and then
// 100..199. The second cursor lands at (318, 199), so only its top-left two pixels fall on screen.
void refresh_for_dump(const Rect& rect) {
  const int width = rect.right + 1;
  const int height = rect.bottom + 1;
  screen_blit(screen_image.data(), width, height, 0, 0, width, height / 2, 0, 0);
  screen_blit(screen_image.data(), width, height, 0, height / 2, width, height - height / 2, 0, height / 2);
  cursor_blit(cursor_image.data(), 4, 4, 0, 0, 4, 4, 10, 20);
  cursor_blit(cursor_image.data(), 4, 4, 0, 0, 4, 4, width - 2, height - 1); // partly off screen
}

TEST_F(ScreenDump, HotKeyCapturesWhatTheScreenShowsWithThePalette) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  screen_image = random_bytes(320 * 200, 256, 7);
  cursor_image = random_bytes(16, 256, 8);
  const auto palette = random_bytes(768, 64, 9);
  video_set_palette(palette.data());
  platform_set_hooks(PlatformHooks{.refresh_screen = refresh_for_dump});
  // After the dump, both blitter pointers must hold screen_blit's value from before it.
  const ScreenBlitFn blitter = screen_blit;
  // The heap block count must be unchanged afterwards.
  const std::int32_t blocks = guard_counters().blocks;

  // Enqueueing the hot key runs the whole dump before this call returns.
  input_enqueue(302);

  EXPECT_EQ(screen_blit, blitter) << "the blitters are put back";
  EXPECT_EQ(cursor_blit, blitter);
  EXPECT_EQ(guard_counters().blocks, blocks) << "the capture buffer is freed";
  EXPECT_EQ(input_dequeue(), -1) << "the hot key is not queued";
  // The expected image is the screen, plus the first cursor at (10, 20), plus the two on-screen
  // pixels of the clipped one.
  std::vector<std::uint8_t> shown = screen_image;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      shown[(20 + y) * 320 + 10 + x] = cursor_image[y * 4 + x];
  }
  shown[199 * 320 + 318] = cursor_image[0];
  shown[199 * 320 + 319] = cursor_image[1];
  EXPECT_EQ(read("scr00000.bmp"), expected_bmp(320, 200, shown, palette));
  // Capturing must not reach the fake display surface, which stays all zero.
  for (std::uint8_t p : test_support::fake.surface)
    ASSERT_EQ(p, 0) << "the display itself is not drawn";
}

// An allocator that always fails, for the capture buffer.
void* no_memory(std::size_t) {
  return nullptr;
}

// guard_set_heap with all nulls restores the normal heap. The failed dump writes nothing and takes
// no name, so the next dump still gets scr00000.bmp.
TEST_F(ScreenDump, NoMemoryForTheCaptureWritesNothing) {
  ASSERT_EQ(video_init(320, 200, 8), 0);
  screen_image = random_bytes(320 * 200, 256, 7);
  cursor_image = random_bytes(16, 256, 8);
  platform_set_hooks(PlatformHooks{.refresh_screen = refresh_for_dump});
  guard_set_heap(no_memory, nullptr, nullptr);
  screen_dump();
  guard_set_heap(nullptr, nullptr, nullptr);
  EXPECT_FALSE(fs::exists(host("scr00000.bmp")));
  screen_dump();
  EXPECT_TRUE(fs::exists(host("scr00000.bmp")));
}

} // namespace
