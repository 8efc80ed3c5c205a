// Shortcut files: the bytes the writer produces, read back field by field,
// laid out so that Windows and Wine can follow them, and damaged files
// refused by the reader.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "os/error.h"
#include "os/file.h"
#include "os/path.h"
#include "os/shell_link.h"

namespace {

using test_support::PrefixTest;

constexpr std::string_view TARGET = "C:\\GAMES\\X\\game.exe";
constexpr std::string_view TARGET_BYTES = "MZ not really a program";
// 2001-09-09 01:46:40 UTC and its FILETIME.
constexpr std::int64_t TARGET_MTIME = 1000000000;
// 116444736000000000 is the 1601-to-1970 offset in 100 ns ticks; the mtime in seconds is scaled to
// ticks and added.
constexpr std::uint64_t TARGET_FILETIME = 116444736000000000ull + 1000000000ull * 10000000ull;

// These read little-endian values. at() throws on a bad offset, so a wrong offset fails the test
// instead of reading past the buffer.
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u16_at(b, at) | (static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16);
}
std::uint64_t u64_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u32_at(b, at) | (static_cast<std::uint64_t>(u32_at(b, at + 4)) << 32);
}
// Reads up to the NUL; if no NUL comes before the end, at() throws.
std::string cstr_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::string out;
  while (b.at(at) != 0) {
    out.push_back(static_cast<char>(b.at(at++)));
  }
  return out;
}

class ShellLinkTest : public PrefixTest {
protected:
  // The directories are made one level at a time. The target file is written with a known size,
  // and its times are set through the host path, so the link's write time has a known FILETIME.
  void SetUp() override {
    ASSERT_EQ(os::dir_create("C:\\GAMES"), 0);
    ASSERT_EQ(os::dir_create("C:\\GAMES\\X"), 0);
    os::File* file = os::file_open(TARGET, "wb");
    ASSERT_NE(file, nullptr);
    os::file_write(TARGET_BYTES.data(), 1, TARGET_BYTES.size(), *file);
    ASSERT_EQ(os::file_close(file), 0);
    const std::optional<std::string> host = os::path_to_host(TARGET);
    ASSERT_TRUE(host);
    const timespec times[2] = {{TARGET_MTIME, 0}, {TARGET_MTIME, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host->c_str(), times, 0), 0);
  }

  // Sets every string field, icon index 2 and show maximized.
  static os::ShellLink full_link() {
    os::ShellLink link;
    link.target = std::string(TARGET);
    link.arguments = "-window -level 3";
    link.working_dir = "C:\\GAMES\\X";
    link.description = "Duskfen";
    link.relative_path = ".\\game.exe";
    link.icon_path = "C:\\GAMES\\X\\game.ico";
    link.icon_index = 2;
    link.show_command = os::LINK_SHOW_MAXIMIZED;
    return link;
  }

  // EXPECT is used rather than ASSERT because ASSERT cannot appear in a function that returns a
  // value. On failure, whatever bytes were produced are returned.
  static std::vector<std::uint8_t> encode(const os::ShellLink& link) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(os::shell_link_encode(link, bytes)) << os::last_error_text();
    return bytes;
  }
};

TEST_F(ShellLinkTest, SavedLinkReadsBackWithEveryField) {
  os::ShellLink only_target;
  only_target.target = std::string(TARGET);
  os::ShellLink western = full_link();
  // These Windows-1252 bytes must survive the save and load unchanged.
  western.description = "Caf\xE9 \x96 \x80 5"; // é, en dash and euro sign in Windows-1252
  western.arguments.clear();
  os::ShellLink relative = full_link();
  // Against the current directory C:\, the relative target is made full and the "." is dropped.
  // The case of the name is kept.
  relative.target = "GAMES\\X\\.\\GAME.EXE"; // made full against the current directory C:\ .
  ASSERT_EQ(os::dir_set_current("C:\\"), 0);

  for (const os::ShellLink& link : {full_link(), only_target, western, relative}) {
    SCOPED_TRACE(link.description);
    // Each link is saved over the same file and then loaded back.
    ASSERT_EQ(os::shell_link_save(link, "C:\\Duskfen.lnk"), 0) << os::last_error_text();
    os::ShellLink back;
    ASSERT_TRUE(os::shell_link_load("C:\\Duskfen.lnk", back)) << os::last_error_text();
    // Only the relative link expects a target different from the one it was given.
    EXPECT_EQ(back.target, link.target == relative.target ? "C:\\GAMES\\X\\GAME.EXE" : link.target);
    EXPECT_EQ(back.arguments, link.arguments);
    EXPECT_EQ(back.working_dir, link.working_dir);
    EXPECT_EQ(back.description, link.description);
    EXPECT_EQ(back.relative_path, link.relative_path);
    EXPECT_EQ(back.icon_path, link.icon_path);
    EXPECT_EQ(back.icon_index, link.icon_index);
    EXPECT_EQ(back.show_command, link.show_command);
    // The target data comes from the file on disk: the archive attribute, 23 bytes and the mtime
    // set in SetUp.
    EXPECT_EQ(back.target_data.attributes, os::LINK_ATTR_ARCHIVE);
    EXPECT_EQ(back.target_data.size, TARGET_BYTES.size());
    EXPECT_EQ(back.target_data.write_time, TARGET_FILETIME);
  }
}

TEST_F(ShellLinkTest, HeaderBytes) {
  const std::vector<std::uint8_t> bytes = encode(full_link());
  ASSERT_GT(bytes.size(), os::LINK_HEADER_SIZE);
  const std::vector<std::uint8_t> start(bytes.begin(), bytes.begin() + 20);
  const std::vector<std::uint8_t> expected = {0x4C, 0x00, 0x00, 0x00, 0x01, 0x14, 0x02, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(start, expected);
  // LinkFlags sit at 0x14.
  EXPECT_EQ(u32_at(bytes, 0x14), 0xFFu); // every string present, ID list, LinkInfo, Unicode
  EXPECT_EQ(u32_at(bytes, 0x18), os::LINK_ATTR_ARCHIVE);
  EXPECT_EQ(u64_at(bytes, 0x2C), TARGET_FILETIME);
  // The creation time is only checked to be set, since it is not fixed by SetUp.
  EXPECT_NE(u64_at(bytes, 0x1C), 0u); // creation time
  EXPECT_EQ(u32_at(bytes, 0x34), TARGET_BYTES.size());
  EXPECT_EQ(u32_at(bytes, 0x38), 2u);
  EXPECT_EQ(u32_at(bytes, 0x3C), os::LINK_SHOW_MAXIMIZED);
  // Everything from 0x40 up to the end of the header must be zero.
  for (std::size_t at = 0x40; at < os::LINK_HEADER_SIZE; ++at) {
    EXPECT_EQ(bytes[at], 0) << "hot key and reserved fields, byte " << at;
  }
}

// Each case sets one string and expects exactly its flag on top of the three that every link here
// carries.
TEST_F(ShellLinkTest, FlagsNameOnlyTheStringsGiven) {
  constexpr std::uint32_t base = os::LINK_HAS_ID_LIST | os::LINK_HAS_LINK_INFO | os::LINK_IS_UNICODE;
  struct Case {
    const char* what;
    void (*edit)(os::ShellLink&);
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"target only", [](os::ShellLink&) {}, base},
      {"description", [](os::ShellLink& l) { l.description = "Game"; }, base | os::LINK_HAS_NAME},
      {"working dir", [](os::ShellLink& l) { l.working_dir = "C:\\GAMES"; }, base | os::LINK_HAS_WORKING_DIR},
      {"arguments", [](os::ShellLink& l) { l.arguments = "-x"; }, base | os::LINK_HAS_ARGUMENTS},
      {"icon", [](os::ShellLink& l) { l.icon_path = "C:\\a.ico"; }, base | os::LINK_HAS_ICON_LOCATION},
  };
  for (const Case& c : cases) {
    os::ShellLink link;
    link.target = std::string(TARGET);
    c.edit(link);
    EXPECT_EQ(u32_at(encode(link), 0x14), c.flags) << c.what;
  }
}

TEST_F(ShellLinkTest, ShowCommandIsOneTheFormatAllows) {
  // Only 1, 3 and 7 are stored: 2 and 6 become 7, and 0, 4 and 10 become 1.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 7}, {3, 3},
                                                           {4, 1}, {6, 7}, {7, 7}, {10, 1}};
  for (const auto& [given, stored] : cases) {
    os::ShellLink link;
    link.target = std::string(TARGET);
    link.show_command = given;
    EXPECT_EQ(u32_at(encode(link), 0x3C), stored) << "SetShowCmd " << given;
  }
}

// Walks the file by its sizes and offsets alone, as another program would.
TEST_F(ShellLinkTest, SizesAndOffsetsAgree) {
  const os::ShellLink link = full_link();
  const std::vector<std::uint8_t> bytes = encode(link);

  // ID list: items whose sizes add up to IDListSize, the last one empty.
  std::size_t at = os::LINK_HEADER_SIZE;
  // IDListSize at the end of the header counts the bytes after its own two-byte field.
  const std::size_t id_end = at + 2 + u16_at(bytes, at);
  std::size_t item = at + 2;
  std::vector<std::uint8_t> item_types;
  // Each item starts with a two-byte size that includes itself; a zero size ends the list.
  while (u16_at(bytes, item) != 0) {
    item_types.push_back(bytes.at(item + 2));
    item += u16_at(bytes, item);
  }
  // The two-byte terminator must end exactly where IDListSize says.
  EXPECT_EQ(item + 2, id_end);
  EXPECT_EQ(item_types, (std::vector<std::uint8_t>{0x1F, 0x2F, 0x31, 0x31, 0x32}));
  // This assumes the first item is 0x14 bytes long, so the drive string starts three bytes into
  // the second item.
  EXPECT_EQ(cstr_at(bytes, os::LINK_HEADER_SIZE + 2 + 0x14 + 3), "C:\\");

  // LinkInfo: VolumeID and local base path inside it, at their offsets.
  at = id_end;
  // LinkInfoSize covers the whole block, and all the offsets inside are relative to its start.
  const std::uint32_t info_size = u32_at(bytes, at);
  EXPECT_EQ(u32_at(bytes, at + 4), 0x1Cu);
  EXPECT_EQ(u32_at(bytes, at + 8), 1u); // VolumeIDAndLocalBasePath
  const std::size_t volume = at + u32_at(bytes, at + 12);
  EXPECT_EQ(u32_at(bytes, volume + 4), 3u); // DRIVE_FIXED
  // The volume label is an empty string.
  EXPECT_EQ(cstr_at(bytes, volume + u32_at(bytes, volume + 12)), "");
  // The VolumeID must end at or before the base path.
  EXPECT_LE(volume + u32_at(bytes, volume), at + u32_at(bytes, at + 16));
  EXPECT_EQ(cstr_at(bytes, at + u32_at(bytes, at + 16)), TARGET);
  EXPECT_EQ(u32_at(bytes, at + 20), 0u);
  // The common suffix is empty, and its NUL is the last byte of the LinkInfo.
  const std::size_t suffix = at + u32_at(bytes, at + 24);
  EXPECT_EQ(cstr_at(bytes, suffix), "");
  EXPECT_EQ(suffix + 1, at + info_size);

  // StringData right after, in order, counted in UTF-16 units; then the
  // terminal block ends the file.
  at += info_size;
  for (const std::string& text :
       {link.description, link.relative_path, link.working_dir, link.arguments, link.icon_path}) {
    // Counts are in UTF-16 units, not bytes. These strings are ASCII, so each byte is one unit.
    ASSERT_EQ(u16_at(bytes, at), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      ASSERT_EQ(u16_at(bytes, at + 2 + 2 * i), static_cast<std::uint8_t>(text[i])) << text;
    }
    at += 2 + 2 * text.size();
  }
  // Only the four zero bytes of the terminal block remain after the strings.
  EXPECT_EQ(at + 4, bytes.size());
  EXPECT_EQ(u32_at(bytes, at), 0u);
}

TEST_F(ShellLinkTest, IdListCarriesShortNames) {
  ASSERT_EQ(os::dir_create("C:\\Program Files"), 0);
  os::ShellLink link;
  // The short names come from the long ones, since the last two components do not exist on disk.
  link.target = "C:\\Program Files\\My Game\\readme.html"; // neither of the last two exists
  os::ShellLink back;
  ASSERT_TRUE(os::shell_link_parse(encode(link), back));
  EXPECT_EQ(back.id_list_path, "C:\\PROGRA~1\\MYGAME~1\\README~1.HTM");
  EXPECT_EQ(back.target, link.target);
  // A target that does not exist leaves attributes, size and time zero.
  EXPECT_EQ(back.target_data.attributes, 0u);
  EXPECT_EQ(back.target_data.size, 0u);
  EXPECT_EQ(back.target_data.write_time, 0u);

  // With ForceNoLinkInfo the LinkInfo is skipped and the ID list names the target.
  std::vector<std::uint8_t> bytes = encode(link);
  // LinkFlags are little-endian at 0x14, so bit 0 of byte 0x15 is flag 0x100.
  bytes.at(0x15) |= 0x01;
  ASSERT_TRUE(os::shell_link_parse(bytes, back));
  EXPECT_EQ(back.target, "C:\\PROGRA~1\\MYGAME~1\\README~1.HTM");
}

TEST(ShellLinkShortName, EightThreeNamesAndTheTildeForm) {
  // a.b.c keeps only its last dot: base AB, extension C. + and = become _, as does the non-ASCII
  // é. A leading dot is dropped, bases are cut to six characters before ~1, and ... leaves only
  // _~1.
  const std::pair<const char*, const char*> cases[] = {
      {"game.exe", "game.exe"},
      {"GAMES", "GAMES"},
      {"README.TXT", "README.TXT"},
      {"Program Files", "PROGRA~1"},
      {"readme.html", "README~1.HTM"},
      {"a.b.c", "AB~1.C"},
      {"longername.txt", "LONGER~1.TXT"},
      {".profile", "PROFIL~1"},
      {"x+y=z", "X_Y_Z~1"},
      {"name.", "NAME~1"},
      {"caf\xE9", "CAF_~1"},
      {"...", "_~1"},
  };
  for (const auto& [name, short_name] : cases) {
    EXPECT_EQ(os::shell_link_short_name(name), short_name) << name;
  }
}

// A link as another writer may lay it out: no ID list, a LinkInfo whose
// path is split into base and common suffix (as 8-bit and as UTF-16
// strings), 8-bit string data and an extra data block.
std::vector<std::uint8_t> foreign_link(bool unicode_link_info) {
  std::vector<std::uint8_t> b;
  // These append little-endian values to b.
  const auto u8 = [&](std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); };
  const auto u16 = [&](std::uint32_t v) {
    u8(v & 0xFF);
    u8(v >> 8);
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const auto ansi = [&](std::string_view s) {
    for (const char c : s) {
      u8(static_cast<std::uint8_t>(c));
    }
    u8(0);
  };
  // Each byte is widened to one UTF-16 unit and ended with a two-byte NUL.
  const auto wide = [&](std::string_view s) {
    for (const char c : s) {
      u16(static_cast<std::uint8_t>(c));
    }
    u16(0);
  };
  u32(0x4C);
  for (const std::uint8_t c :
       {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}) {
    u8(c);
  }
  // There is no ID list and no Unicode flag, so the string data is 8-bit.
  u32(os::LINK_HAS_LINK_INFO | os::LINK_HAS_NAME | os::LINK_HAS_WORKING_DIR);
  u32(os::LINK_ATTR_ARCHIVE);
  // Zero-fills up to 0x38, leaving the three times and the size zero.
  b.resize(0x38, 0); // times and size
  u32(0xFFFFFFFF);   // icon index -1
  u32(os::LINK_SHOW_MINIMIZED);
  // Zeros the hot key and reserved fields up to the end of the header.
  b.resize(0x4C, 0);

  const std::size_t info = b.size();
  // The header is 0x24 bytes when it carries the two UTF-16 offsets and 0x1C otherwise.
  const std::uint32_t header = unicode_link_info ? 0x24 : 0x1C;
  const std::uint32_t volume = header;
  // The VolumeID is 0x11 bytes: four u32 fields and a one-byte empty label. Without Unicode this
  // traces to base 45, suffix 55 and a total of 66.
  const std::uint32_t base = volume + 0x11;
  const std::uint32_t suffix = base + 10;       // "C:\GAMES\" and its NUL
  const std::uint32_t base_w = suffix + 11 + 1; // "X\game.exe", NUL, one byte of padding
  const std::uint32_t suffix_w = base_w + 2 * 10;
  const std::uint32_t total = unicode_link_info ? suffix_w + 2 * 11 : suffix + 11;
  u32(total);
  u32(header);
  u32(1);
  u32(volume);
  u32(base);
  u32(0);
  u32(suffix);
  if (unicode_link_info) {
    u32(base_w);
    u32(suffix_w);
  }
  u32(0x11);
  u32(2); // removable
  u32(0x12345678);
  u32(0x10);
  u8(0);
  // In the Unicode layout the 8-bit strings name a different file, so a correct target shows the
  // UTF-16 strings were used.
  ansi(unicode_link_info ? "C:\\OLDER\\" : "C:\\GAMES\\");
  ansi(unicode_link_info ? "Y\\olds.exe" : "X\\game.exe");
  if (unicode_link_info) {
    u8(0);
    wide("C:\\GAMES\\");
    wide("X\\game.exe");
  }
  // Checks that the offsets computed above match the bytes actually written.
  EXPECT_EQ(b.size() - info, total);
  // 8-bit string data: a count, then that many bytes with no NUL; here the description, then the
  // working directory.
  u16(7);
  b.insert(b.end(), {'D', 'u', 's', 'k', 'f', 'e', 'n'});
  u16(10);
  b.insert(b.end(), {'C', ':', '\\', 'G', 'A', 'M', 'E', 'S', '\\', 'X'});
  // The extra block's size 0x0C covers its own size, signature and value.
  u32(0x0C); // a console code page block, then the terminal one
  u32(0xA0000004);
  u32(1252);
  u32(0);
  return b;
}

TEST(ShellLinkReader, ReadsLinksOfOtherWriters) {
  for (const bool unicode : {false, true}) {
    os::ShellLink link;
    ASSERT_TRUE(os::shell_link_parse(foreign_link(unicode), link)) << os::last_error_text();
    // Both layouts join the base path and the suffix into one target.
    EXPECT_EQ(link.target, "C:\\GAMES\\X\\game.exe") << "UTF-16 LinkInfo strings win: " << unicode;
    EXPECT_EQ(link.description, "Duskfen");
    EXPECT_EQ(link.working_dir, "C:\\GAMES\\X");
    EXPECT_EQ(link.arguments, "");
    // The icon index written as 0xFFFFFFFF reads back as -1.
    EXPECT_EQ(link.icon_index, -1);
    EXPECT_EQ(link.show_command, os::LINK_SHOW_MINIMIZED);
    EXPECT_EQ(link.id_list_path, "");
  }
}

TEST_F(ShellLinkTest, DamagedLinksAreRefused) {
  const std::vector<std::uint8_t> good = encode(full_link());
  // The blocks are found the same way a reader would, from the sizes in good.
  const std::size_t id_end = os::LINK_HEADER_SIZE + 2 + u16_at(good, os::LINK_HEADER_SIZE);
  const std::size_t info_size = u32_at(good, id_end);
  const std::size_t strings = id_end + info_size;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    // width bytes of value are written little-endian at offset at.
    int width;
  };
  const Case cases[] = {
      {"header size", 0, 0x4D, 4},
      {"class id", 4, 0x02, 1},
      {"ID list larger than the file", os::LINK_HEADER_SIZE, 0xFFFF, 2},
      {"ID list shorter than its items", os::LINK_HEADER_SIZE, 0x20, 2},
      {"item size of one", os::LINK_HEADER_SIZE + 2, 1, 2},
      {"item past the list", os::LINK_HEADER_SIZE + 2, 0x4000, 2},
      {"LinkInfo larger than the file", id_end, 0x7FFFFFF0, 4},
      {"LinkInfo smaller than its header", id_end, 8, 4},
      {"LinkInfo header larger than LinkInfo", id_end + 4, 0x1000, 4},
      {"VolumeID outside", id_end + 12, 0xFFFFFFF0, 4},
      {"VolumeID size", id_end + 0x1C, 0xFFFF, 4},
      {"label offset", id_end + 0x1C + 12, 0x40, 4},
      {"base path outside", id_end + 16, 0x10000, 4},
      {"base path at the end of LinkInfo", id_end + 16, static_cast<std::uint32_t>(info_size), 4},
      {"suffix inside header", id_end + 24, 4, 4},
      {"string count", strings, 0xFFFF, 2},
      {"extra block size", good.size() - 4, 0x100, 4},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    for (int i = 0; i < c.width; ++i) {
      bad.at(c.at + i) = static_cast<std::uint8_t>(c.value >> (8 * i));
    }
    os::ShellLink out;
    out.description = "untouched";
    EXPECT_FALSE(os::shell_link_parse(bad, out)) << c.what;
    EXPECT_EQ(os::last_error(), os::Error::invalid_parameter) << c.what;
    // A refused link leaves out untouched.
    EXPECT_EQ(out.description, "untouched") << c.what;
  }
  // Cut anywhere before the terminal block: never accepted, never read past.
  for (std::size_t size = 0; size + 4 < good.size(); ++size) {
    os::ShellLink out;
    EXPECT_FALSE(os::shell_link_parse(std::span(good.data(), size), out)) << "cut at " << size;
  }
  os::ShellLink out;
  EXPECT_TRUE(os::shell_link_parse(std::span(good.data(), good.size() - 4), out));
}

TEST_F(ShellLinkTest, SaveFailuresLeaveNoFile) {
  os::ShellLink link = full_link();
  EXPECT_EQ(os::shell_link_save(link, "C:\\NoSuchDir\\Game.lnk"), -1);
  EXPECT_EQ(os::last_error(), os::Error::path_not_found);
  // An empty target is refused and no file is created.
  link.target.clear();
  EXPECT_EQ(os::shell_link_save(link, "C:\\Game.lnk"), -1);
  EXPECT_FALSE(os::path_exists("C:\\Game.lnk"));
  // A component over 255 characters is refused as well.
  link.target = "C:\\" + std::string(300, 'a');
  EXPECT_EQ(os::shell_link_save(link, "C:\\Game.lnk"), -1);
  EXPECT_FALSE(os::path_exists("C:\\Game.lnk"));
  // A disk that takes no bytes: the failure is reported and no damaged link stays behind.
  test_support::make_host_dirs(prefix.host_dir() + "/full");
  // The link file is a symlink to /dev/full, so every write fails with no space. The save must
  // report disk_full and remove what it wrote.
  ASSERT_EQ(symlink("/dev/full", (prefix.host_dir() + "/full/Game.lnk").c_str()), 0);
  prefix.map_drive('F', prefix.host_dir() + "/full");
  link = full_link();
  EXPECT_EQ(os::shell_link_save(link, "F:\\Game.lnk"), -1);
  EXPECT_EQ(os::last_error(), os::Error::disk_full) << os::last_error_text();
  EXPECT_FALSE(os::path_exists("F:\\Game.lnk"));
  os::ShellLink out;
  // Loading a missing file fails with file_not_found.
  EXPECT_FALSE(os::shell_link_load("C:\\Missing.lnk", out));
  EXPECT_EQ(os::last_error(), os::Error::file_not_found);
}

} // namespace
