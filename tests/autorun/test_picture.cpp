// The menu's picture loaders and the small pieces of its logic, against
// pictures and tables built here.

#include <gtest/gtest.h>

#include <fstream>

#include "autorun/directx.h"
#include "autorun/file_version.h"
#include "autorun/launch.h"
#include "autorun/options.h"
#include "autorun/picture.h"
#include "autorun/text_format.h"
#include "autorun/windows_check.h"
#include "support_autorun.h"

namespace {

using namespace autorun_test;

// Views a string's bytes as the unsigned span the parsers take, without copying. Callers pass
// temporaries, which live until the end of the full expression holding the parse call.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One depth case: bits per pixel, whether the top row is stored first, and the colour table's
// entry count, where 0 means the full 1 << bits table.
struct Depth {
  int bits;
  bool top_down;
  std::uint32_t used;
};

TEST(Bmp, EveryDepthAndRowOrderGivesThePixelsAndTheTable) {
  const auto palette = fixture_palette();
  for (const Depth d : {Depth{8, false, 0}, Depth{8, true, 0}, Depth{4, false, 0}, Depth{1, false, 0},
                        Depth{8, false, 20}, Depth{4, true, 9}}) {
    // For example, 4 bits with used 0 gives 16 colours, and the 4-bit top-down case with used 9
    // gives 9.
    const int colours = d.used ? static_cast<int>(d.used) : 1 << d.bits;
    // Widths that leave row padding at every depth.
    const int width = 13;
    const int height = 7;
    // The pattern varies with both x and y and stays below the table size, so a flipped row order
    // or a misplaced pixel breaks the match. For example, at 4 bits pixel (2,1) gives (10 + 3) %
    // 16 = 13.
    auto index = [&](int x, int y) { return (x * 5 + y * 3) % colours; };
    const auto picture =
        bmp_parse(bytes(bmp(width, height, d.bits, palette, colours, index, d.top_down, d.used)));
    ASSERT_TRUE(picture) << d.bits;
    EXPECT_EQ(picture->width, width);
    EXPECT_EQ(picture->height, height);
    EXPECT_EQ(picture->colours, colours);
    // Pixels come back one index per pixel with row 0 first, whatever order the file stores its
    // rows in, so bottom-up and top-down files check against the same pattern.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(picture->pixels[y * width + x], index(x, y)) << d.bits << " bits at " << x << "," << y;
      }
    }
    // The palette holds three bytes per entry and is compared only over the entries the file
    // declares.
    for (int i = 0; i < colours * 3; ++i) {
      ASSERT_EQ(picture->palette[i], palette[i]) << i;
    }
  }
}

TEST(Bmp, DamagedFilesGiveNothing) {
  // An 8x4 8-bit file whose pixel index is x + y, the intact base each damaged case is made from.
  const std::string good = fixture_bmp(8, 4, [](int x, int y) { return x + y; });
  // Copies the good file with one byte overwritten, so each case differs from a parsable file in a
  // single place.
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::string s = good;
    s[at] = static_cast<char>(value);
    return s;
  };
  // The first cases are an empty input, a cut inside the 14-byte file header, a cut one byte short
  // of the 40-byte info header, and a short last row; each must give an empty result.
  const std::string cases[] = {
      "",
      good.substr(0, 13),
      good.substr(0, 14 + 39),
      good.substr(0, good.size() - 1), // the last row is short
      with(0, 'X'),                    // not "BM"
      with(14, 39),                    // header too small
      with(28, 24),                    // 24 bits per pixel
      with(28, 16),
      with(30, 1),    // run-length compressed
      with(26, 2),    // two planes
      with(18, 0),    // no width
      with(22, 0),    // no height
      with(21, 0x80), // negative width
      with(19, 0x40), // far too wide
  };
  for (const std::string& c : cases) {
    EXPECT_FALSE(bmp_parse(bytes(c))) << c.size();
  }
  // A short colour table of biClrUsed entries: an index past it is shown as
  // the first colour.
  const auto palette = fixture_palette();
  // A 4x1 picture whose pixel x uses index x, with a table of only 2 entries, so pixels 2 and 3
  // point past it.
  const auto picture = bmp_parse(bytes(bmp(
      4, 1, 8, palette, 2, [](int x, int) { return x; }, false, 2)));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{0, 1, 0, 0}));
}

TEST(Bmp, MappingToTheSharedPaletteTakesTheNearestEntry) {
  // A two-colour picture: pure red and a grey near entry 128 of the fixture.
  std::array<std::uint8_t, 768> own{};
  own[0] = 255, own[1] = 0, own[2] = 0;
  own[3] = 130, own[4] = 130, own[5] = 128;
  // Pixel x uses entry x, so the 2x1 picture holds one red pixel and one grey one, and the
  // two-entry table leaves the zeroed rest out of the picture.
  auto picture = bmp_parse(bytes(bmp(
      2, 1, 8, own, 2, [](int x, int) { return x; }, false, 2)));
  ASSERT_TRUE(picture);
  const auto shared = fixture_palette();
  // Rewrites the picture's indices as indices into the shared 256-entry table, three bytes per
  // entry.
  picture_map_to(*picture, shared.data());
  // Nearest by squared distance, searched independently here.
  auto nearest = [&](int r, int g, int b) {
    int best = 0;
    // The value -1 marks that there is no candidate yet, so entry 0 is taken first. The strict
    // less-than then keeps the lowest index among ties.
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
      const long d = (r - shared[3 * i]) * (r - shared[3 * i]) +
                     (g - shared[3 * i + 1]) * (g - shared[3 * i + 1]) +
                     (b - shared[3 * i + 2]) * (b - shared[3 * i + 2]);
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = i;
      }
    }
    return best;
  };
  // Expected values come from the search above rather than fixed numbers, so the test does not
  // rest on the fixture's exact colours.
  EXPECT_EQ(picture->pixels[0], nearest(255, 0, 0));
  EXPECT_EQ(picture->pixels[1], nearest(130, 130, 128));
  // The same palette maps every entry to itself.
  auto same = bmp_parse(bytes(fixture_bmp(256, 1, [](int x, int) { return x; })));
  picture_map_to(*same, shared.data());
  for (int x = 0; x < 256; ++x) {
    ASSERT_EQ(same->pixels[x], x);
  }
}

TEST(Icon, FirstImageGivesColoursAndTransparency) {
  // The index pattern spreads over many palette entries, and the mask marks every pixel where x +
  // y is a multiple of 3.
  auto index = [](int x, int y) { return (x * 7 + y) % 256; };
  auto masked = [](int x, int y) { return (x + y) % 3 == 0; };
  const auto icon = icon_parse(bytes(icon_8bit(16, index, masked)));
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->width, 16);
  ASSERT_EQ(icon->height, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t* p = &icon->rgba[(y * 16 + x) * 4];
      // Packs red, green and blue into 0xRRGGBB, the form fixture_rgb returns.
      const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
      ASSERT_EQ(rgb, fixture_rgb(index(x, y))) << x << "," << y;
      // A masked pixel comes back with alpha 0 and any other with alpha 255.
      ASSERT_EQ(p[3], masked(x, y) ? 0 : 255) << x << "," << y;
    }
  }
}

TEST(Icon, DamagedFilesGiveNothing) {
  // A 16x16 icon with every pixel at index 1 and nothing masked, the base for the damaged cases.
  const std::string good = icon_8bit(
      16, [](int, int) { return 1; }, [](int, int) { return false; });
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::string s = good;
    s[at] = static_cast<char>(value);
    return s;
  };
  // Offsets from 22 on fall in the image's own header, past the 6-byte file header and one 16-byte
  // directory entry. Each case must give no icon.
  for (const std::string& c :
       {std::string(), good.substr(0, 21), good.substr(0, good.size() - 1), with(0, 1) /* reserved */,
        with(2, 2) /* a cursor */, with(4, 0) /* no images */, with(18, 0xFF) /* offset past the end */,
        with(14, 0xFF) /* size past the end */, with(22 + 8, 17) /* odd stored height */,
        with(22 + 14, 3) /* 3 bits */}) {
    EXPECT_FALSE(icon_parse(bytes(c))) << c.size();
  }
}

TEST(FileVersion, TheProductVersionOfTheVersionResource) {
  // The two product-version halves written into the image must come back unchanged.
  const auto version = pe_product_version(bytes(pe_with_version(0x00040004, 0x00000044)));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->most, 0x00040004u);
  EXPECT_EQ(version->least, 0x00000044u);
  const std::string good = pe_with_version(1, 2);
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::string s = good;
    s[at] = static_cast<char>(value);
    return s;
  };
  // Each case either cuts the image to 0x270 bytes or overwrites one byte the lookup depends on,
  // and each must give no version.
  for (const std::string& c :
       {good.substr(0, 0x270), with(0, 'X'), with(0x40, 'X'), with(0x200 + 16, 15) /* type */,
        with(0x200 + 0x60 + 40, 0) /* signature */, with(0x200 + 0x60 + 6, 'W') /* key */,
        with(0x40 + 24 + 96 + 2 * 8 + 1, 0x70) /* resource RVA outside */}) {
    EXPECT_FALSE(pe_product_version(bytes(c)));
  }
}

TEST(Texts, OnlyPercentSIsFilledIn) {
  EXPECT_EQ(text_format("cannot start %s%s", {"game", ".exe"}), "cannot start game.exe");
  // Only %s takes the next argument. %d and %n are copied as written, %% becomes one %, and a %s
  // with no argument left becomes empty, as the trailing space shows.
  EXPECT_EQ(text_format("%d %n %s %% %s %s", {"a", "b"}), "%d %n a % b ");
  // A lone % at the end of the text is kept.
  EXPECT_EQ(text_format("100%", {}), "100%");
}

TEST(Launch, FileNameAndExtensionOfTheProgram) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  };
  // The name is what follows the last slash or backslash, up to its last dot. A dot in a directory
  // ("X.Y") does not count, and a name with no dot gives an empty extension.
  for (const Case c : {Case{"game.exe", "game", ".exe"}, Case{"D:\\X.Y\\run", "run", ""},
                       Case{"C:\\GAME\\my.game.exe", "my.game", ".exe"}, Case{"a/b.txt", "b", ".txt"}}) {
    const NameParts parts = split_file_name(c.path);
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.ext) << c.path;
  }
}

TEST(Options, LettersOfEitherCaseWithEitherMark) {
  AutorunOptions options;
  // An item 263 characters long, the letter and mark included.
  const std::string long_value = "-c=" + std::string(260, 'x');
  // After "/c=menu.ini", none of the later items changes the settings: an unknown letter, "-c"
  // without a value, "c=no" without a mark, the over-long value and "-script=a".
  const char* items[] = {"-D=OTHER.DAT", "/c=menu.ini",      "-x=1",     "-c",
                         "c=no",         long_value.c_str(), "-script=a"};
  autorun_read_options(7, items, options);
  EXPECT_EQ(options.database, "OTHER.DAT");
  EXPECT_EQ(options.settings, "menu.ini");
  AutorunOptions defaults;
  // Zero items with a null list leave the defaults in place.
  autorun_read_options(0, nullptr, defaults);
  EXPECT_EQ(defaults.database, "AUTORUN.DAT");
  EXPECT_EQ(defaults.settings, "AUTORUN.INI");
}

TEST(Windows, ClassOfEveryPlatformAndVersion) {
  struct Case {
    os::Platform platform;
    std::uint32_t major;
    int expected;
  };
  // Expected classes: Win32s gives 1, Windows 4 gives 2, NT 3 gives 3, NT 4 gives 4, NT 5 and NT
  // 10 give 5, and a platform value outside the three named ones gives 0.
  for (const Case c :
       {Case{os::Platform::win32s, 3, 1}, Case{os::Platform::windows, 4, 2}, Case{os::Platform::nt, 3, 3},
        Case{os::Platform::nt, 4, 4}, Case{os::Platform::nt, 5, 5}, Case{os::Platform::nt, 10, 5},
        Case{static_cast<os::Platform>(3), 4, 0}}) {
    os::VersionInfo v;
    v.platform = c.platform;
    v.major = c.major;
    EXPECT_EQ(os_class(v), c.expected) << static_cast<int>(c.platform) << " " << c.major;
  }
}

TEST(Windows, ServicePackIsComparedAsText) {
  // Case is ignored and "6a" passes. "10" fails because as text its first digit, 1, sorts before
  // 3.
  EXPECT_TRUE(service_pack_at_least_3("Service Pack 3"));
  EXPECT_TRUE(service_pack_at_least_3("service pack 4"));
  EXPECT_TRUE(service_pack_at_least_3("Service Pack 6a"));
  EXPECT_FALSE(service_pack_at_least_3("Service Pack 10"));
  EXPECT_FALSE(service_pack_at_least_3("Service Pack 2"));
  EXPECT_FALSE(service_pack_at_least_3(""));
}

TEST(Windows, InstallChecks) {
  struct Case {
    int os_class;
    bool nt;
    const char* sp;
    bool admin;
    InstallCheck expected;
  };
  // Off NT, only class 2 passes. On NT, classes 1 and 3 are invalid, class 4 needs a service pack
  // of at least 3 by the text comparison and admin rights, and classes 0, 2 and 5 pass without
  // either.
  const Case cases[] = {
      {2, false, "", false, InstallCheck::pass},
      {4, false, "Service Pack 6a", true, InstallCheck::invalid_os},
      {5, false, "Service Pack 4", true, InstallCheck::invalid_os},
      {1, true, "", true, InstallCheck::invalid_os},
      {3, true, "Service Pack 5", true, InstallCheck::invalid_os},
      {4, true, "Service Pack 2", true, InstallCheck::need_nt_sp3},
      {4, true, "Service Pack 10", true, InstallCheck::need_nt_sp3},
      {4, true, "Service Pack 6a", false, InstallCheck::no_admin_rights},
      {4, true, "Service Pack 3", true, InstallCheck::pass},
      {5, true, "", false, InstallCheck::pass},
      {2, true, "", false, InstallCheck::pass},
      {0, true, "", false, InstallCheck::pass},
      {0, false, "", true, InstallCheck::invalid_os},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(install_check(c.os_class, c.nt, c.sp, c.admin), c.expected)
        << c.os_class << " " << c.nt << " " << c.sp;
  }
}

TEST(DirectX, ResultKeys) {
  // Results 0, 1 and -1 to -13 each have their own key. The values -14, 2 and 0x7FFFFFFF fall back
  // to "DXUnknown", which is also the key of -10.
  const std::pair<int, const char*> table[] = {
      {0, "DXSuccess"},
      {1, "DXRestart"},
      {-1, "DXBadWindowsVersion"},
      {-2, "DXSourceFileNotFound"},
      {-3, "DXBadSourceSize"},
      {-4, "DXBadSourceTime"},
      {-5, "DXNoCopy"},
      {-6, "DXOutOfDiskSpace"},
      {-7, "DXCantFindInf"},
      {-8, "DXCantFindDir"},
      {-9, "DXInternal"},
      {-10, "DXUnknown"},
      {-11, "DXUnknownOS"},
      {-12, "DXUserHitCancel"},
      {-13, "DXNotPreinstalledOnNT"},
      {-14, "DXUnknown"},
      {2, "DXUnknown"},
      {0x7FFFFFFF, "DXUnknown"},
  };
  for (const auto& [result, key] : table) {
    EXPECT_STREQ(directx_result_key(result), key) << result;
  }
}

} // namespace

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string read_seed(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzSeeds, EverySeedIsAValidInput) {
  const fs::path corpus = fs::path(DISC_SOURCE_DIR) / "fuzz" / "corpus";
  int seeds = 0;
  // Every seed in the bmp corpus must parse.
  for (const auto& entry : fs::directory_iterator(corpus / "autorun_bmp")) {
    EXPECT_TRUE(bmp_parse(bytes(read_seed(entry.path())))) << entry.path();
    ++seeds;
  }
  for (const auto& entry : fs::directory_iterator(corpus / "autorun_icon")) {
    const std::string seed = read_seed(entry.path());
    // Seeds ending in .ico go to the icon parser. All others must be images carrying product
    // version 0x00040004 and 68 (0x44), the same values the FileVersion test builds.
    if (entry.path().extension() == ".ico") {
      EXPECT_TRUE(icon_parse(bytes(seed))) << entry.path();
    } else {
      const auto version = pe_product_version(bytes(seed));
      ASSERT_TRUE(version) << entry.path();
      EXPECT_EQ(version->most, 0x00040004u);
      EXPECT_EQ(version->least, 68u);
    }
    ++seeds;
  }
  // The two directories hold eight seeds in all, so adding or removing one fails here until the
  // count changes.
  EXPECT_EQ(seeds, 8);
}

} // namespace
