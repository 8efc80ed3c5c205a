#include "support_autorun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "os/registry.h"

namespace autorun_test {

namespace {

// Appends the low 16 bits, low byte first: 0x1234 adds 0x34, then 0x12.
void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// Overwrites four bytes at `at` in place, little-endian; the string must already reach at + 4.
void set32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// Rows of indices packed at `bits` per pixel, each padded to 4 bytes.
std::string pack_row(int width, int bits, const std::function<int(int)>& index) {
  // Each row is rounded up to whole 32-bit words: width 3 at 8 bits is 24 bits, giving 4 bytes;
  // width 33 at 1 bit gives 8 bytes.
  std::string row((static_cast<std::size_t>(width) * bits + 31) / 32 * 4, '\0');
  for (int x = 0; x < width; ++x) {
    const int v = index(x);
    const std::size_t bit = static_cast<std::size_t>(x) * bits;
    // Pixels fill each byte from its high bits: at 1 bit, x = 0 lands in bit 7 of byte 0 and x = 9
    // in bit 6 of byte 1. Each index must fit in `bits`.
    row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) | (v << (8 - bits - bit % 8)));
  }
  return row;
}

void write(const fs::path& path, const std::string& bytes) {
  // Creates the parent directories first, so members named with a folder land in place.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

} // namespace

// Entry i is red i, green 3i mod 256 and blue 255 - i, so every index has its own colour.
// fixture_rgb gives the same entry as 0x00RRGGBB; for example, i = 100 gives 0x642C9B.
std::array<std::uint8_t, 768> fixture_palette() {
  std::array<std::uint8_t, 768> p{};
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = static_cast<std::uint8_t>(i);
    p[3 * i + 1] = static_cast<std::uint8_t>(3 * i % 256);
    p[3 * i + 2] = static_cast<std::uint8_t>(255 - i);
  }
  return p;
}

std::uint32_t fixture_rgb(int i) {
  return static_cast<std::uint32_t>(i) << 16 | static_cast<std::uint32_t>(3 * i % 256) << 8 |
         static_cast<std::uint32_t>(255 - i);
}

// Writes the 14-byte file header and the 40-byte info header, then `colours` palette entries as
// blue, green, red, 0, then the rows. A top-down image stores a negative height and its rows from
// y = 0; otherwise the last row comes first.
std::string bmp(int width, int height, int bits, const std::array<std::uint8_t, 768>& palette, int colours,
                const std::function<int(int, int)>& index, bool top_down, std::uint32_t used) {
  std::string info;
  put32(info, 40);
  put32(info, static_cast<std::uint32_t>(width));
  put32(info, static_cast<std::uint32_t>(top_down ? -height : height));
  put16(info, 1);
  put16(info, static_cast<std::uint32_t>(bits));
  put32(info, 0);
  put32(info, 0);
  put32(info, 2835);
  put32(info, 2835);
  // `used` goes into the colours-used field, while the palette written is still `colours` entries
  // long.
  put32(info, used);
  put32(info, 0);
  for (int i = 0; i < colours; ++i) {
    info += static_cast<char>(palette[3 * i + 2]);
    info += static_cast<char>(palette[3 * i + 1]);
    info += static_cast<char>(palette[3 * i]);
    info += '\0';
  }
  std::string rows;
  for (int r = 0; r < height; ++r) {
    const int y = top_down ? r : height - 1 - r;
    rows += pack_row(width, bits, [&](int x) { return index(x, y); });
  }
  std::string file = "BM";
  put32(file, static_cast<std::uint32_t>(14 + info.size() + rows.size()));
  put32(file, 0);
  // Pixel data starts right after the headers and the palette: 14 + 40 + 4 × 256 = 1078 for a full
  // 8-bit palette.
  put32(file, static_cast<std::uint32_t>(14 + info.size()));
  return file + info + rows;
}

std::string fixture_bmp(int width, int height, const std::function<int(int, int)>& index) {
  return bmp(width, height, 8, fixture_palette(), 256, index);
}

// Builds a one-image icon file: a 6-byte header, one 16-byte directory entry, then a 40-byte
// bitmap header, 256 palette entries, the bottom-up 8-bit rows and the 1-bit mask rows.
std::string icon_8bit(int size, const std::function<int(int, int)>& index,
                      const std::function<bool(int, int)>& masked) {
  const auto palette = fixture_palette();
  std::string image;
  put32(image, 40);
  put32(image, static_cast<std::uint32_t>(size));
  // The height counts both the colour rows and the mask rows, hence twice size.
  put32(image, static_cast<std::uint32_t>(2 * size));
  put16(image, 1);
  put16(image, 8);
  for (int i = 0; i < 6; ++i) {
    put32(image, 0);
  }
  for (int i = 0; i < 256; ++i) {
    image += static_cast<char>(palette[3 * i + 2]);
    image += static_cast<char>(palette[3 * i + 1]);
    image += static_cast<char>(palette[3 * i]);
    image += '\0';
  }
  for (int r = size - 1; r >= 0; --r) {
    image += pack_row(size, 8, [&](int x) { return index(x, r); });
  }
  for (int r = size - 1; r >= 0; --r) {
    image += pack_row(size, 1, [&](int x) { return masked(x, r) ? 1 : 0; });
  }
  std::string file;
  put16(file, 0);
  put16(file, 1);
  put16(file, 1);
  file += static_cast<char>(size);
  file += static_cast<char>(size);
  file += '\0';
  file += '\0';
  put16(file, 1);
  put16(file, 8);
  put32(file, static_cast<std::uint32_t>(image.size()));
  // The image begins at 22, right after the 6-byte header and the single 16-byte entry.
  put32(file, 22);
  return file + image;
}

// Builds a small DLL image whose only resource is a version block carrying most and least as both
// its file and product version.
std::string pe_with_version(std::uint32_t most, std::uint32_t least) {
  // Layout: DOS header at 0 (e_lfanew 0x40), PE header at 0x40, one section
  // ".rsrc" at RVA 0x1000, file offset 0x200.
  std::string f(0x200, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  set32(f, 0x3C, 0x40);
  std::string pe = "PE";
  pe += '\0';
  pe += '\0';
  put16(pe, 0x14C); // machine
  put16(pe, 1);     // sections
  put32(pe, 0);
  put32(pe, 0);
  put32(pe, 0);
  put16(pe, 224);    // optional header size
  put16(pe, 0x2102); // characteristics: a DLL
  std::string opt(224, '\0');
  opt[0] = 0x0B;
  opt[1] = 0x01;
  set32(opt, 92, 16);             // number of data directories
  set32(opt, 96 + 2 * 8, 0x1000); // resource directory RVA
  set32(opt, 96 + 2 * 8 + 4, 0x200);
  pe += opt;
  std::string section(40, '\0');
  section.replace(0, 5, ".rsrc");
  set32(section, 8, 0x200);   // virtual size
  set32(section, 12, 0x1000); // RVA
  set32(section, 16, 0x200);  // raw size
  set32(section, 20, 0x200);  // raw offset
  pe += section;
  f.replace(0x40, pe.size(), pe);
  // The resource tree: type 16 -> name 1 -> language 1033 -> data.
  std::string rs(0x200, '\0');
  // Each directory is 16 bytes of header, whose last word counts the id entries, followed by one
  // 8-byte entry. A target with the high bit set points at a further directory; one without it
  // points at a data entry.
  auto dir = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
    set32(rs, at + 14, 1); // one id entry (the high half is 0)
    rs[at + 14] = 1;
    rs[at + 15] = 0;
    set32(rs, at + 16, id);
    set32(rs, at + 20, target);
  };
  dir(0x00, 16, 0x80000000u | 0x18);
  dir(0x18, 1, 0x80000000u | 0x30);
  dir(0x30, 1033, 0x48);
  // The data entry at 0x48 points at RVA 0x1060, which the section maps to file offset 0x260,
  // where v is placed.
  set32(rs, 0x48, 0x1000 + 0x60); // data RVA
  set32(rs, 0x4C, 92);            // size
  std::string v;
  // The block header gives total length 92, value length 52 and type 0. The UTF-16 key follows: 6
  // + 32 bytes, padded by 2 to 40, and then 52 bytes of value make 92.
  put16(v, 92);
  put16(v, 52);
  put16(v, 0);
  for (char c : std::string("VS_VERSION_INFO")) {
    put16(v, static_cast<unsigned char>(c));
  }
  put16(v, 0);
  while (v.size() % 4 != 0) {
    v += '\0';
  }
  put32(v, 0xFEEF04BD);
  put32(v, 0x10000);
  put32(v, most); // file version, the same
  put32(v, least);
  put32(v, most);
  put32(v, least);
  while (v.size() < 92) {
    v += '\0';
  }
  rs.replace(0x60, v.size(), v);
  return f + rs;
}

RunResult shell(const std::string& command) {
  RunResult result;
  // Merges stderr into the captured output; a failed popen returns the result untouched.
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  // A command ended by a signal reports status -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// disc_ is built from prefix_, so prefix_ must be constructed first; the disc folder then appears
// to the programs as drive D.
MenuDisc::MenuDisc() : disc_(fs::path(prefix_.host_dir()) / "disc") {
  fs::create_directories(disc_);
  prefix_.map_drive('d', disc_.string());
}

std::string MenuDisc::log() const {
  std::ifstream in(log_path());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string MenuDisc::log_lines(int lines) const {
  std::string text = log();
  // Polls every 50 ms for up to 200 tries, about 10 seconds, until the log holds `lines` lines,
  // then returns whatever is there.
  for (int tries = 0; tries < 200 && std::count(text.begin(), text.end(), '\n') < lines; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = log();
  }
  return text;
}

void MenuDisc::build() const {
  const fs::path stage = fs::path(prefix_.host_dir()) / "stage";
  // Emptying the stage first keeps members of an earlier build out of this pack.
  fs::remove_all(stage);
  fs::create_directories(stage);
  for (const auto& [name, bytes] : members) {
    write(stage / name, bytes);
  }
  const RunResult packed = shell(std::string(DISC_BIN_DIR "/datpack pack ") + stage.string() + " " +
                                 (disc_ / "AUTORUN.DAT").string());
  // If packing fails, ASSERT_EQ ends build here, so nothing is copied onto the disc.
  ASSERT_EQ(packed.status, 0) << packed.output;
  fs::copy_file(DISC_BIN_DIR "/autorun", disc_ / "autorun.exe", fs::copy_options::overwrite_existing);
  fs::copy_file(DISC_BUILD_DIR "/tests/autorun_standin", disc_ / "setup.exe",
                fs::copy_options::overwrite_existing);
}

RunResult MenuDisc::run(const std::string& script, const std::string& options) const {
  const fs::path script_path = fs::path(prefix_.host_dir()) / "run.script";
  write(script_path, script);
  return shell("cd " + prefix_.host_dir() + " && AUTORUN_TEST_LOG=" + log_path().string() + " " +
               (disc_ / "autorun.exe").string() + " -script=" + script_path.string() + " " + options);
}

// Sets the Windows version under the current user's Wine key, and the DiscSuite Administrator
// value, yes or no, under the machine key.
void MenuDisc::set_windows(const char* version, bool administrator) const {
  os::RegKey key;
  bool created = false;
  ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::current_user), "Software\\Wine", key, created),
            os::Error::none);
  ASSERT_EQ(os::reg_set_string(key, "Version", version), os::Error::none);
  ASSERT_EQ(
      os::reg_create_key(os::reg_root(os::Hive::local_machine), "Software\\Wine\\DiscSuite", key, created),
      os::Error::none);
  ASSERT_EQ(os::reg_set_string(key, "Administrator", administrator ? "yes" : "no"), os::Error::none);
}

// Makes the background, four looks for each of six buttons (24 bitmaps), and an AUTORUN.INI that
// names five button sections. Each string key maps to its own name, so a test can see which
// message was shown; extra_ini is appended last.
std::map<std::string, std::string> standard_members(const std::string& extra_ini) {
  std::map<std::string, std::string> m;
  m["BACK.BMP"] = fixture_bmp(BG_WIDTH, BG_HEIGHT, background_index);
  const char* names[] = {"INST", "PLAY", "UNIN", "EXIT", "READ", "DX"};
  const char* looks[] = {"N", "S", "D", "F"};
  for (int b = 0; b < 6; ++b) {
    for (int k = 0; k < 4; ++k) {
      m[std::string(names[b]) + looks[k] + ".BMP"] =
          fixture_bmp(BUTTON_W, BUTTON_H, [=](int x, int y) { return look_index(b, k, x, y); });
    }
  }
  std::string ini = "[General]\nTitle=Duskfen Menu\nBackground=back.bmp\n"
                    "[Registry]\nExecutable=game.exe\nTitle=Duskfen Test\n";
  const char* sections[] = {"Install", "Play", "Uninstall", "Exit", "ViewReadme"};
  for (int b = 0; b < 5; ++b) {
    ini += std::string("[") + sections[b] + "]\nButton=";
    for (int k = 0; k < 4; ++k) {
      ini += std::string(k ? "," : "") + names[b] + looks[k] + ".bmp";
    }
    ini += "\n";
  }
  ini += "[Strings]\n";
  for (const char* key : {"InvalidOS",
                          "NeedNTSP3",
                          "NoAdminRights",
                          "DxQuestion",
                          "DxTitle",
                          "ErrRegPath",
                          "ErrRegUninstall",
                          "ErrTitle",
                          "DXUnknownOSAsk",
                          "DXNoWin32s",
                          "DXNTTooOld",
                          "DXNTInfo",
                          "DXConfirm",
                          "DXCaption",
                          "DXSuccess",
                          "DXRestart",
                          "DXReboot",
                          "DXBadWindowsVersion",
                          "DXSourceFileNotFound",
                          "DXBadSourceSize",
                          "DXBadSourceTime",
                          "DXNoCopy",
                          "DXOutOfDiskSpace",
                          "DXCantFindInf",
                          "DXCantFindDir",
                          "DXInternal",
                          "DXUnknownOS",
                          "DXUserHitCancel",
                          "DXNotPreinstalledOnNT",
                          "DXUnknown",
                          "DXIncomplete"}) {
    ini += std::string(key) + "=" + key + "\n";
  }
  ini += "ErrCreateProcess=cannot start %s%s\n";
  m["AUTORUN.INI"] = ini + extra_ini;
  return m;
}

int background_index(int x, int y) {
  // At (100, 10) this gives 350 mod 256 = 94.
  return (3 * x + 5 * y) % 256;
}

int look_index(int button, int look, int x, int y) {
  // Each button and look shifts the pattern: button 1, look 2 at (0, 0) gives 37 + 122 + 1 = 160.
  return (37 * button + 61 * look + x + 2 * y + 1) % 256;
}

} // namespace autorun_test
