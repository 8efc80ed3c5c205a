// The sample disc's AUTORUN.DAT: every member AUTORUN.INI names is there,
// every picture is an 8-bit bitmap with the background's palette, the
// buttons sit inside the background where the art expects them, the icon
// and the sound are well-formed, and the menu's registry names are the
// ones the installation writes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/config.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Every button section the menu knows; the sample disc has no Extra and no
// second Play button.
constexpr const char* BUTTON_SECTIONS[] = {"Install",   "Play", "InstallDX", "ViewReadme",
                                           "Uninstall", "Exit", "Extra",     "Play2"};
constexpr std::size_t SAMPLE_BUTTONS = 6;

// Reads the little-endian word at offset at. b.at throws std::out_of_range past the end, which
// gtest reports as a failure. For example, bytes 36 04 00 00 give 1078.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
// The bytes are promoted to int before the shift, so the high byte is not lost.
std::uint16_t le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// An 8-bit bitmap read from its layout: 14-byte file header, 40-byte
// information header, 256-entry table, rows bottom-up padded to 4 bytes.
struct Bitmap {
  int width = 0;
  int height = 0;
  // Each entry is blue, green, red, reserved.
  Bytes table;  // 1024 bytes as stored
  Bytes pixels; // top row first
  // The palette index at (x, y) picks four table bytes, which come back reordered as {red, green,
  // blue}. An index is at most 255, so 4 * 255 + 2 stays inside the 1024 bytes.
  std::array<int, 3> rgb(int x, int y) const {
    const std::size_t i = pixels.at(static_cast<std::size_t>(y) * width + x);
    return {table[4 * i + 2], table[4 * i + 1], table[4 * i]};
  }
};

// On any failure this returns nullopt and sets why; on success why is left as it was.
std::optional<Bitmap> read_bitmap(const Bytes& b, std::string& why) {
  if (b.size() < 14 + 40 + 1024 || b[0] != 'B' || b[1] != 'M') {
    why = "no bitmap header";
    return std::nullopt;
  }
  Bitmap bmp;
  // Width and height sit at 18 and 22, inside the 40-byte header. A top-down bitmap has a negative
  // height, which turns negative in the cast and is rejected below.
  bmp.width = static_cast<int>(le32(b, 18));
  bmp.height = static_cast<int>(le32(b, 22));
  // Rows are padded to 4 bytes: a width of 150 gives a stride of 152.
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) + 3) / 4 * 4;
  // The || tests run in order, so the size product is formed only when width and height are
  // positive. For example, 150 x 40 must be exactly 1078 + 152 * 40 = 7158 bytes, the same value
  // the header's file size field holds.
  if (le32(b, 2) != b.size() || le32(b, 14) != 40 || le16(b, 26) != 1 || le16(b, 28) != 8 ||
      le32(b, 30) != 0 || (le32(b, 46) != 0 && le32(b, 46) != 256) || le32(b, 10) != 14 + 40 + 1024 ||
      bmp.width <= 0 || bmp.height <= 0 ||
      le32(b, 10) + stride * static_cast<std::size_t>(bmp.height) != b.size()) {
    why = "not an uncompressed 8-bit bitmap with a full colour table";
    return std::nullopt;
  }
  bmp.table.assign(b.begin() + 54, b.begin() + 54 + 1024);
  for (int y = 0; y < bmp.height; ++y) {
    // Rows are stored bottom-up. With a height of 40, output row 0 comes from stored row 39 at
    // 1078 + 152 * 39, and only width bytes are copied, so the padding is skipped.
    const std::size_t row = 54 + 1024 + stride * static_cast<std::size_t>(bmp.height - 1 - y);
    bmp.pixels.insert(bmp.pixels.end(), b.begin() + static_cast<std::ptrdiff_t>(row),
                      b.begin() + static_cast<std::ptrdiff_t>(row) + bmp.width);
  }
  return bmp;
}

// Drive E is the built disc and drive S the source's install folder. AUTORUN.DAT is opened as an
// archive before AUTORUN.INI is read, and that read names the file without a drive, unlike
// setup.ini in the registry test, which is read from S: with 0.
class AutorunDatabase : public testing::Test {
protected:
  void SetUp() override {
    const fs::path disc = fs::path(DISC_BUILD_DIR) / "disc";
    ASSERT_TRUE(fs::exists(disc / "AUTORUN.DAT")) << "build the sample_disc_autorun target";
    prefix.map_drive('E', disc.string());
    prefix.map_drive('S', (fs::path(DISC_SOURCE_DIR) / "disc" / "install").string());
    ASSERT_EQ(cfg_init(settings, 8), 1);
    database = arc_open("E:\\AUTORUN.DAT", nullptr, nullptr);
    ASSERT_GE(database, 0);
    ASSERT_EQ(cfg_read_file(settings, "AUTORUN.INI", 1), 1);
  }
  // arc_close_all releases every database, not only the handle opened here.
  void TearDown() override {
    arc_close_all();
    cfg_free(settings);
  }

  // A missing key gives "", so callers cannot tell it from an empty value. Passing that "" to
  // std::stoi throws std::invalid_argument.
  std::string text(const char* section, const char* key) const {
    const char* value = nullptr;
    return cfg_get_text(settings, section, key, value) == 1 ? value : "";
  }

  // The stream is opened only to learn the length and is closed before arc_read_whole fills a
  // buffer of that size. A missing member, a zero-length member and a failed read all give
  // nullopt.
  std::optional<Bytes> member(const std::string& name) const {
    ArchiveFile* file = afile_open(name.c_str(), "rb");
    if (file == nullptr) {
      return std::nullopt;
    }
    const long length = afile_length(file);
    afile_close(file);
    Bytes bytes(static_cast<std::size_t>(length > 0 ? length : 0));
    if (length <= 0 || arc_read_whole(name.c_str(), bytes.data()) != 0) {
      return std::nullopt;
    }
    return bytes;
  }

  // The names are copied into strings before cfg_free_list releases the list.
  std::vector<std::string> button_names(const char* section) const {
    int count = 0;
    char** list = cfg_get_list(settings, section, "Button", count);
    std::vector<std::string> names(list, list + count);
    cfg_free_list(list, count);
    return names;
  }

  test_support::TempPrefix prefix;
  Config settings{};
  // This stays -1 if arc_open fails.
  int database = -1;
};

TEST_F(AutorunDatabase, EveryPictureIsAn8BitBitmapWithTheBackgroundsPalette) {
  const std::optional<Bytes> background_bytes = member(text("General", "Background"));
  ASSERT_TRUE(background_bytes) << text("General", "Background");
  std::string why;
  const std::optional<Bitmap> background = read_bitmap(*background_bytes, why);
  ASSERT_TRUE(background) << why;

  std::size_t buttons = 0;
  for (const char* section : BUTTON_SECTIONS) {
    SCOPED_TRACE(section);
    const std::vector<std::string> names = button_names(section);
    if (names.empty()) {
      continue;
    }
    ++buttons;
    // Every button present needs exactly four pictures.
    ASSERT_EQ(names.size(), 4U) << "normal, selected, disabled and focus";
    const int x = std::stoi(text(section, "X"));
    const int y = std::stoi(text(section, "Y"));
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::optional<Bytes> bytes = member(name);
      ASSERT_TRUE(bytes);
      const std::optional<Bitmap> button = read_bitmap(*bytes, why);
      ASSERT_TRUE(button) << why;
      // The tables are identical byte for byte, so a palette index means the same colour in the
      // button as in the background.
      EXPECT_EQ(button->table, background->table);
      ASSERT_LE(x + button->width, background->width);
      ASSERT_LE(y + button->height, background->height);
      // The rounded corner shows the background it was painted over: the
      // button stands where the art put it. (Dithering may pick other
      // entries of similar colour, so the 3 x 3 corners' means compare.)
      for (int c = 0; c < 3; ++c) {
        // Each channel is averaged over the 3 x 3 top-left corner with integer division. For
        // example, sums of 900 and 990 give 100 and 110, which lie within 12 of each other.
        int mine = 0, under = 0;
        for (int dy = 0; dy < 3; ++dy) {
          for (int dx = 0; dx < 3; ++dx) {
            mine += button->rgb(dx, dy)[c];
            under += background->rgb(x + dx, y + dy)[c];
          }
        }
        EXPECT_NEAR(mine / 9, under / 9, 12) << "channel " << c;
      }
    }
  }
  // Six of the eight sections must have pictures.
  EXPECT_EQ(buttons, SAMPLE_BUTTONS);
}

TEST_F(AutorunDatabase, TheIconIsAn8BitIconWithTheSharedPalette) {
  const std::optional<Bytes> icon = member(text("General", "Icon"));
  ASSERT_TRUE(icon) << text("General", "Icon");
  const Bytes& b = *icon;
  // 22 bytes are the 6-byte icon header plus one 16-byte directory entry.
  ASSERT_GE(b.size(), 22U);
  EXPECT_EQ(le16(b, 0), 0);
  EXPECT_EQ(le16(b, 2), 1);
  ASSERT_GE(le16(b, 4), 1);
  // A width or height byte of 0 stands for 256.
  const int width = b[6] == 0 ? 256 : b[6];
  const int height = b[7] == 0 ? 256 : b[7];
  const std::uint32_t size = le32(b, 14);
  const std::uint32_t offset = le32(b, 18);
  // The image must lie inside the file before any field at offset is read.
  ASSERT_LE(static_cast<std::size_t>(offset) + size, b.size());
  EXPECT_EQ(le32(b, offset), 40U);
  EXPECT_EQ(static_cast<int>(le32(b, offset + 4)), width);
  // The height counts the colour rows and the mask rows together, so it is doubled.
  EXPECT_EQ(static_cast<int>(le32(b, offset + 8)), 2 * height) << "colour rows and mask rows";
  EXPECT_EQ(le16(b, offset + 14), 8);
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  const std::size_t mask_stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  // The colour rows are 8-bit and padded to 4 bytes, and the mask rows are 1-bit, also padded to
  // 4. For example, 32 x 32 gives 32 + 4 bytes per row, so 40 + 1024 + 36 * 32 = 2216.
  EXPECT_EQ(size, 40 + 1024 + (stride + mask_stride) * static_cast<std::size_t>(height));

  std::string why;
  const std::optional<Bitmap> background = read_bitmap(*member(text("General", "Background")), why);
  ASSERT_TRUE(background) << why;
  // The icon's colour table follows its 40-byte header directly.
  EXPECT_TRUE(std::equal(background->table.begin(), background->table.end(), b.begin() + offset + 40));
}

TEST_F(AutorunDatabase, TheSoundIsPcmWave) {
  const std::optional<Bytes> sound = member(text("General", "Sound"));
  ASSERT_TRUE(sound) << text("General", "Sound");
  const Bytes& b = *sound;
  // 44 bytes are the RIFF header, a 16-byte fmt chunk and the data chunk header. The offsets below
  // assume exactly that layout, with no other chunks.
  ASSERT_GE(b.size(), 44U);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le16(b, 20), 1) << "PCM";
  const std::uint32_t rate = le32(b, 24);
  const int channels = le16(b, 22);
  const int bits = le16(b, 34);
  // The byte rate must be rate * channels * bits / 8. For example, 22050 Hz, mono, 16 bits gives
  // 44100.
  EXPECT_EQ(le32(b, 28), rate * static_cast<std::uint32_t>(channels * bits / 8));
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le32(b, 40), b.size() - 44);
  // Data bytes divided by the byte rate gives the length: 44100 bytes at 44100 per second is 1
  // second.
  const double seconds = static_cast<double>(le32(b, 40)) / le32(b, 28);
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 3.0) << "a short chime";
}

TEST_F(AutorunDatabase, RegistryNamesAreTheInstallationsAndTheDiscStartsTheMenu) {
  Config install{};
  ASSERT_EQ(cfg_init(install, 8), 1);
  // setup.ini is read into a separate Config from S:, the install folder mapped in SetUp.
  ASSERT_EQ(cfg_read_file(install, "S:\\setup.ini", 0), 1);
  const char* executable = nullptr;
  const char* title = nullptr;
  ASSERT_EQ(cfg_get_text(install, "Registry Settings", "Executable", executable), 1);
  ASSERT_EQ(cfg_get_text(install, "Registry Settings", "Title", title), 1);
  EXPECT_EQ(text("Registry", "Executable"), executable);
  EXPECT_EQ(text("Registry", "Title"), title);
  // install is freed only after the comparisons that use executable and title.
  cfg_free(install);
  EXPECT_EQ(text("General", "SupportNT"), "yes");
  EXPECT_FALSE(text("General", "Title").empty());

  const fs::path disc = fs::path(DISC_BUILD_DIR) / "disc";
  // The file is read in binary mode, so its CRLF line ends must match exactly.
  std::ifstream inf(disc / "autorun.inf", std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(inf)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "[autorun]\r\nopen=autorun.exe\r\nicon=duskfen.ico\r\n");
  std::ifstream icon(disc / "duskfen.ico", std::ios::binary);
  const Bytes on_disc((std::istreambuf_iterator<char>(icon)), std::istreambuf_iterator<char>());
  // Wrapping on_disc in optional makes a missing member (nullopt) fail the comparison.
  EXPECT_EQ(std::optional<Bytes>(on_disc), member(text("General", "Icon")));
}

} // namespace
