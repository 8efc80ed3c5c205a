/*
 * Encodes and decodes Shell Link (.lnk) files. Writing appends the sections in order through a
 * Writer: header fields taken from the target's host file information, an ID list of My Computer,
 * the drive and one item per path component, a LinkInfo with the volume and full path, the counted
 * UTF-16 strings, and a terminal extra-data block. Sizes known only afterwards are patched in
 * place. Reading wraps the bytes in a Reader whose every read is bounds-checked; parse_id_list and
 * parse_link_info each advance a shared position in the order the header flags list the sections,
 * and any inconsistency goes through damaged(), which sets the last error and yields false.
 */
#include "os/shell_link.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "os/ascii.h"
#include "os/clock.h"
#include "os/code_page.h"
#include "os/drive.h"
#include "os/error.h"
#include "os/file.h"
#include "os/path.h"

namespace os {

namespace {

// {00021401-0000-0000-C000-000000000046}, the shell link class, and
// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, My Computer, in GUID byte order.
constexpr std::array<std::uint8_t, 16> LINK_CLSID = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::array<std::uint8_t, 16> MY_COMPUTER_CLSID = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                            0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// Shell item types of the ID list.
constexpr std::uint8_t ITEM_ROOT = 0x1F;
constexpr std::uint8_t ITEM_DRIVE = 0x2F;
constexpr std::uint8_t ITEM_FOLDER = 0x31;
constexpr std::uint8_t ITEM_FILE = 0x32;
// Sort byte that follows ITEM_ROOT in the root item.
constexpr std::uint8_t SORT_MY_COMPUTER = 0x50;
// Whole drive item: 2 size bytes, 1 type byte, the 3 characters "C:\" and 19 zero bytes give 0x19
// = 25.
constexpr std::size_t DRIVE_ITEM_SIZE = 0x19;
// Name start in a file item: size 2 + type 1 + pad 1 + file size 4 + date 2 + time 2 + attributes
// 2 = 14.
constexpr std::size_t FILE_ITEM_NAME_OFFSET = 14;

// LinkFlags bit that tells a reader to ignore the LinkInfo even when it is present.
constexpr std::uint32_t LINK_FORCE_NO_LINK_INFO = 0x100;
// Seven u32 fields: size, header size, flags, and the VolumeID, local base path, network and
// suffix offsets, 7 * 4 = 0x1C.
constexpr std::uint32_t LINK_INFO_HEADER_SIZE = 0x1C;
// A header this large adds the UTF-16 base path and suffix offsets at 0x1C and 0x20.
constexpr std::uint32_t LINK_INFO_UNICODE_HEADER_SIZE = 0x24;
constexpr std::uint32_t LINK_INFO_VOLUME_AND_PATH = 0x1;
constexpr std::uint32_t LINK_INFO_NETWORK = 0x2;
// VolumeID size, drive type, serial number and label offset, 4 * 4 = 0x10.
constexpr std::uint32_t VOLUME_ID_HEADER_SIZE = 0x10;
// Smallest real extra-data block: its size and signature.
constexpr std::uint32_t EXTRA_BLOCK_MIN_SIZE = 8;


// ---------------------------------------------------------------- writing

class Writer {
public:
  // Appends little-endian values to a caller-owned vector that must outlive the Writer. u16 keeps
  // only the low 16 bits of its argument.
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint32_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void bytes(std::span<const std::uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
  // One byte per char with no terminator; callers write any NUL themselves.
  void text(std::string_view s) {
    for (const char c : s) {
      u8(static_cast<std::uint8_t>(c));
    }
  }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  std::size_t size() const { return out_.size(); }
  // Overwrites bytes already written, so `at` must be a position taken from size() earlier and at
  // least two bytes before the end.
  void patch_u16(std::size_t at, std::uint32_t v) {
    out_[at] = static_cast<std::uint8_t>(v);
    out_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void patch_u32(std::size_t at, std::uint32_t v) {
    patch_u16(at, v & 0xFFFF);
    patch_u16(at + 2, v >> 16);
  }

private:
  std::vector<std::uint8_t>& out_;
};

// What the host file system says about one existing path.
struct HostEntry {
  bool exists = false;
  bool directory = false;
  LinkTargetData data;
  // Milliseconds since the Unix epoch of the last write, or -1 for a write time before it.
  std::int64_t write_unix_ms = 0;
};

// When file_info_get fails, the entry keeps its zero defaults. A missing target therefore still
// encodes, with zero attributes, times and size. Attributes are reduced to directory or archive,
// plus read-only.
HostEntry host_entry(const std::string& win_path) {
  HostEntry entry;
  FileInfo info;
  if (!file_info_get(win_path, info)) {
    return entry;
  }
  entry.exists = true;
  entry.directory = info.directory;
  entry.data.attributes = entry.directory ? LINK_ATTR_DIRECTORY : LINK_ATTR_ARCHIVE;
  if (info.read_only) {
    entry.data.attributes |= LINK_ATTR_READONLY;
  }
  // Only the low 32 bits of the size are kept, as the header field allows.
  entry.data.size = static_cast<std::uint32_t>(info.size);
  entry.data.creation_time = info.creation_time;
  entry.data.access_time = info.access_time;
  entry.data.write_time = info.write_time;
  // FILETIME counts 100 ns ticks, so the distance from FILETIME_UNIX_EPOCH divided by 10000 is
  // milliseconds; 20000 ticks past the epoch give 2.
  entry.write_unix_ms = info.write_time >= FILETIME_UNIX_EPOCH
                            ? static_cast<std::int64_t>((info.write_time - FILETIME_UNIX_EPOCH) / 10000u)
                            : -1;
  return entry;
}

// FAT date and time of a moment, in local time as the shell stores them.
void dos_date_time(std::int64_t unix_ms, std::uint16_t& date, std::uint16_t& time) {
  // The FAT year field holds 0 to 127 years after 1980, so 2107 is the last year it can store;
  // outside that range both values are written as 0.
  const LocalTime t = clock_local_time_at(unix_ms);
  if (t.year < 1980 || t.year > 2107) {
    date = 0;
    time = 0;
    return;
  }
  date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  // Seconds are halved to fit five bits: 13:45:30 gives (13 << 11) | (45 << 5) | 15 = 28079.
  time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

// Wine keeps a drive's volume serial number as hex text in the file
// ".windows-serial" at its root; a drive without one reports 0.
std::uint32_t volume_serial(char drive_letter) {
  // For drive C this is "C:\.windows-serial".
  const std::string name = std::string(1, drive_letter) + ":\\.windows-serial";
  if (path_kind(name) != PathKind::file) {
    return 0;
  }
  File* file = file_open(name, "rt");
  if (file == nullptr) {
    return 0;
  }
  std::array<char, 32> text{};
  const bool read = file_gets(text.data(), static_cast<int>(text.size()), *file) != nullptr;
  file_close(file);
  // Text that does not start with hex digits parses as 0, the same as a missing file.
  return read ? static_cast<std::uint32_t>(std::strtoul(text.data(), nullptr, 16)) : 0;
}

// Maps any SW_ value to one of the three the format allows: 3 stays 3, 2, 6 and 7 become 7, and
// anything else, such as 5, becomes 1.
std::uint32_t stored_show_command(std::uint32_t show) {
  switch (show) {
  case 3:
    return LINK_SHOW_MAXIMIZED;
  case 2: // SW_SHOWMINIMIZED
  case 6: // SW_MINIMIZE
  case 7: // SW_SHOWMINNOACTIVE
    return LINK_SHOW_MINIMIZED;
  default:
    return LINK_SHOW_NORMAL;
  }
}

// Item size is 14 + short name + NUL, rounded up to even. For "PROGRA~1", 14 + 8 + 1 = 23 is
// rounded to 24, and the final zeros() writes 24 - 14 - 8 = 2 bytes: the NUL and one pad byte.
void write_file_item(Writer& w, std::string_view name, const HostEntry& entry, bool is_last) {
  const std::string short_name = shell_link_short_name(name);
  std::size_t size = FILE_ITEM_NAME_OFFSET + short_name.size() + 1;
  size += size & 1; // items stay word aligned
  // For a path that does not exist, every component but the last is taken to be a folder.
  const bool folder = entry.exists ? entry.directory : !is_last;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  if (entry.exists) {
    dos_date_time(entry.write_unix_ms, date, time);
  }
  w.u16(static_cast<std::uint32_t>(size));
  w.u8(folder ? ITEM_FOLDER : ITEM_FILE);
  w.u8(0);
  w.u32(entry.data.size);
  w.u16(date);
  w.u16(time);
  // Without a host entry, only the folder bit is recorded.
  w.u16(entry.exists ? entry.data.attributes : (folder ? LINK_ATTR_DIRECTORY : 0));
  w.text(short_name);
  w.zeros(size - FILE_ITEM_NAME_OFFSET - short_name.size());
}

// My Computer, the drive "C:\", then one item per component of the path.
void write_id_list(Writer& w, const std::string& full_path) {
  // The list size is written as 0 here and patched once all items are known.
  const std::size_t list_size_at = w.size();
  w.u16(0);
  // Root item size 0x14: 2 size bytes, type, sort byte and the 16-byte CLSID.
  w.u16(0x14);
  w.u8(ITEM_ROOT);
  w.u8(SORT_MY_COMPUTER);
  w.bytes(MY_COMPUTER_CLSID);
  w.u16(DRIVE_ITEM_SIZE);
  w.u8(ITEM_DRIVE);
  // shell_link_encode guarantees the "X:\" form, so these are the drive letter, colon and
  // backslash.
  w.text(full_path.substr(0, 3));
  w.zeros(DRIVE_ITEM_SIZE - 3 - 3);
  std::size_t start = 3;
  // Each component is looked up on the host through its full prefix. Empty components from doubled
  // backslashes or a trailing one are skipped by the end > start test.
  while (start < full_path.size()) {
    std::size_t end = full_path.find('\\', start);
    if (end == std::string::npos) {
      end = full_path.size();
    }
    if (end > start) {
      const std::string prefix = full_path.substr(0, end);
      write_file_item(w, std::string_view(full_path).substr(start, end - start), host_entry(prefix),
                      end == full_path.size());
    }
    start = end + 1;
  }
  w.u16(0); // terminal item
  // The list size counts everything after its own two bytes, the terminal item included.
  w.patch_u16(list_size_at, static_cast<std::uint32_t>(w.size() - list_size_at - 2));
}

// Layout for "C:\a.txt" (8 characters): volume_size 17, base path at 28 + 17 = 45, suffix at 45 +
// 9 = 54, total 55. The empty label and the empty suffix are one NUL each.
void write_link_info(Writer& w, const std::string& full_path) {
  const char letter = full_path[0];
  // drive_type numbers drives from 1, for A.
  DriveType type = drive_type(letter - 'A' + 1);
  // A drive whose type cannot be determined is recorded as fixed.
  if (type == DriveType::unknown || type == DriveType::no_root) {
    type = DriveType::fixed;
  }
  constexpr std::uint32_t volume_size = VOLUME_ID_HEADER_SIZE + 1; // empty label
  const std::uint32_t path_offset = LINK_INFO_HEADER_SIZE + volume_size;
  const std::uint32_t suffix_offset = path_offset + static_cast<std::uint32_t>(full_path.size()) + 1;
  const std::uint32_t total = suffix_offset + 1;
  w.u32(total);
  w.u32(LINK_INFO_HEADER_SIZE);
  w.u32(LINK_INFO_VOLUME_AND_PATH);
  w.u32(LINK_INFO_HEADER_SIZE); // VolumeID
  w.u32(path_offset);           // LocalBasePath
  w.u32(0);                     // no network location
  w.u32(suffix_offset);         // CommonPathSuffix
  w.u32(volume_size);
  w.u32(static_cast<std::uint32_t>(type));
  w.u32(volume_serial(letter));
  w.u32(VOLUME_ID_HEADER_SIZE); // the label follows the VolumeID header
  w.u8(0);
  w.text(full_path);
  w.u8(0);
  w.u8(0); // empty suffix: the base path is the whole target
}

// A count of UTF-16 units followed by the units, with no terminator. shell_link_encode has already
// limited each text to 0xFFFF characters.
void write_string(Writer& w, const std::u16string& text) {
  w.u16(static_cast<std::uint32_t>(text.size()));
  for (const char16_t c : text) {
    w.u16(c);
  }
}

// ---------------------------------------------------------------- reading

// Bounds-checked little-endian reads from the link's bytes.
class Reader {
public:
  // Every read returns false and leaves its output untouched when the bytes do not reach.
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  std::size_t size() const { return data_.size(); }
  // Compares against the remaining size instead of computing at + n, which cannot overflow.
  bool fits(std::size_t at, std::size_t n) const { return at <= data_.size() && data_.size() - at >= n; }
  bool u8(std::size_t at, std::uint8_t& v) const {
    if (!fits(at, 1)) {
      return false;
    }
    v = data_[at];
    return true;
  }
  bool u16(std::size_t at, std::uint16_t& v) const {
    if (!fits(at, 2)) {
      return false;
    }
    v = static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& v) const {
    std::uint16_t lo = 0;
    std::uint16_t hi = 0;
    if (!u16(at, lo) || !u16(at + 2, hi)) {
      return false;
    }
    v = lo | (static_cast<std::uint32_t>(hi) << 16);
    return true;
  }
  bool u64(std::size_t at, std::uint64_t& v) const {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    if (!u32(at, lo) || !u32(at + 4, hi)) {
      return false;
    }
    v = lo | (static_cast<std::uint64_t>(hi) << 32);
    return true;
  }
  // A NUL-terminated 8-bit string starting at `at` and ending before `end`.
  bool ansi_z(std::size_t at, std::size_t end, std::string& out) const {
    end = std::min(end, data_.size());
    for (std::size_t i = at; i < end; ++i) {
      if (data_[i] == 0) {
        out.assign(reinterpret_cast<const char*>(data_.data() + at), i - at);
        return true;
      }
    }
    return false;
  }
  // A NUL-terminated UTF-16 string, likewise.
  bool utf16_z(std::size_t at, std::size_t end, std::string& out) const {
    std::u16string units;
    for (std::size_t i = at; i + 2 <= end; i += 2) {
      std::uint16_t unit = 0;
      if (!u16(i, unit)) {
        return false;
      }
      if (unit == 0) {
        out = ansi_from_utf16(units);
        return true;
      }
      units.push_back(static_cast<char16_t>(unit));
    }
    return false;
  }
  // `count` characters without terminator, UTF-16 or 8-bit.
  bool counted(std::size_t at, std::size_t count, bool unicode, std::string& out) const {
    // UTF-16 counts are doubled to bytes before the bounds check, so a count of 3 needs 6 bytes.
    const std::size_t n = unicode ? count * 2 : count;
    if (!fits(at, n)) {
      return false;
    }
    out.clear();
    if (!unicode) {
      out.assign(reinterpret_cast<const char*>(data_.data() + at), count);
      return true;
    }
    std::u16string units(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
      units[i] = static_cast<char16_t>(data_[at + 2 * i] | (data_[at + 2 * i + 1] << 8));
    }
    out = ansi_from_utf16(units);
    return true;
  }

private:
  std::span<const std::uint8_t> data_;
};

// Always returns false, so a caller can write `return damaged(...)`.
bool damaged(std::string_view part) {
  set_last_error(Error::invalid_parameter, Errno::invalid, "damaged shell link: " + std::string(part));
  return false;
}

// The path the ID list spells: My Computer, a drive, file-system items.
std::string id_list_path(const Reader& r, std::span<const std::pair<std::size_t, std::size_t>> items) {
  if (items.size() < 2) {
    return {};
  }
  std::uint8_t type = 0;
  const auto [root_at, root_size] = items[0];
  if (root_size != 0x14 || !r.u8(root_at + 2, type) || type != ITEM_ROOT) {
    return {};
  }
  for (std::size_t i = 0; i < MY_COMPUTER_CLSID.size(); ++i) {
    std::uint8_t b = 0;
    if (!r.u8(root_at + 4 + i, b) || b != MY_COMPUTER_CLSID[i]) {
      return {};
    }
  }
  std::string path;
  const auto [drive_at, drive_size] = items[1];
  if (!r.u8(drive_at + 2, type) || (type & 0x70) != 0x20 ||
      !r.ansi_z(drive_at + 3, drive_at + drive_size, path) || path.size() < 2 || path[1] != ':') {
    return {};
  }
  for (std::size_t i = 2; i < items.size(); ++i) {
    const auto [at, size] = items[i];
    std::string name;
    // Bit 0x04 of the type marks a UTF-16 name; otherwise the name is 8-bit. Both start at
    // FILE_ITEM_NAME_OFFSET.
    const bool ok = r.u8(at + 2, type) && (type & 0x70) == 0x30 &&
                    ((type & 0x04) != 0 ? r.utf16_z(at + FILE_ITEM_NAME_OFFSET, at + size, name)
                                        : r.ansi_z(at + FILE_ITEM_NAME_OFFSET, at + size, name));
    if (!ok) {
      return {};
    }
    // A drive name such as "C:\" already ends in a backslash, so no second one is added before the
    // first component.
    if (!path.empty() && path.back() != '\\') {
      path.push_back('\\');
    }
    path += name;
  }
  return path;
}

// Records each item as an (offset, size) pair, then checks that the terminal zero-size item falls
// exactly at the declared end.
bool parse_id_list(const Reader& r, std::size_t& pos, ShellLink& out) {
  std::uint16_t list_size = 0;
  if (!r.u16(pos, list_size) || !r.fits(pos + 2, list_size)) {
    return damaged("ID list size");
  }
  const std::size_t end = pos + 2 + list_size;
  std::vector<std::pair<std::size_t, std::size_t>> items;
  std::size_t at = pos + 2;
  for (;;) {
    std::uint16_t item_size = 0;
    if (at + 2 > end || !r.u16(at, item_size)) {
      return damaged("ID list without its terminator");
    }
    if (item_size == 0) {
      if (at + 2 != end) {
        return damaged("ID list size disagrees with its items");
      }
      break;
    }
    // An item must leave room for the 2-byte terminator before `end`.
    if (item_size < 2 || item_size > end - at - 2) {
      return damaged("ID list item size");
    }
    items.emplace_back(at, item_size);
    at += item_size;
  }
  // An ID list the path reader does not recognise still succeeds, with an empty id_list_path.
  out.id_list_path = id_list_path(r, items);
  pos = end;
  return true;
}

bool parse_link_info(const Reader& r, std::size_t& pos, std::string& target) {
  std::uint32_t info_size = 0;
  std::uint32_t header_size = 0;
  std::uint32_t flags = 0;
  std::uint32_t volume_offset = 0;
  std::uint32_t base_offset = 0;
  std::uint32_t network_offset = 0;
  std::uint32_t suffix_offset = 0;
  if (!r.u32(pos, info_size) || info_size < LINK_INFO_HEADER_SIZE || !r.fits(pos, info_size)) {
    return damaged("LinkInfo size");
  }
  // These reads cannot fail, because info_size >= 0x1C and the whole block fits.
  r.u32(pos + 4, header_size);
  r.u32(pos + 8, flags);
  r.u32(pos + 12, volume_offset);
  r.u32(pos + 16, base_offset);
  r.u32(pos + 20, network_offset);
  r.u32(pos + 24, suffix_offset);
  if (header_size < LINK_INFO_HEADER_SIZE || header_size > info_size) {
    return damaged("LinkInfo header size");
  }
  const std::size_t end = pos + info_size;
  // Only a header of at least 0x24 bytes carries UTF-16 offsets, and a zero UTF-16 offset falls
  // back to the 8-bit one.
  const bool unicode = header_size >= LINK_INFO_UNICODE_HEADER_SIZE;
  std::uint32_t base_offset_w = 0;
  std::uint32_t suffix_offset_w = 0;
  if (unicode) {
    r.u32(pos + 0x1C, base_offset_w);
    r.u32(pos + 0x20, suffix_offset_w);
  }
  std::string base;
  if ((flags & LINK_INFO_VOLUME_AND_PATH) != 0) {
    std::uint32_t volume_size = 0;
    std::uint32_t label_offset = 0;
    // info_size is at least 0x1C here, so info_size - 4 cannot wrap.
    if (volume_offset < header_size || volume_offset > info_size - 4 ||
        !r.u32(pos + volume_offset, volume_size) || volume_size <= VOLUME_ID_HEADER_SIZE ||
        volume_size > info_size - volume_offset) {
      return damaged("VolumeID size");
    }
    const std::size_t volume_at = pos + volume_offset;
    r.u32(volume_at + 12, label_offset);
    std::string label;
    if (label_offset >= volume_size) {
      return damaged("volume label offset");
    }
    // A label offset of 0x14 means the real label offset is the UTF-16 one at 0x10.
    if (label_offset == 0x14) { // the label is UTF-16, at the offset that follows
      std::uint32_t label_offset_w = 0;
      if (volume_size < 0x14 || !r.u32(volume_at + 0x10, label_offset_w) || label_offset_w >= volume_size ||
          !r.utf16_z(volume_at + label_offset_w, volume_at + volume_size, label)) {
        return damaged("volume label");
      }
    } else if (!r.ansi_z(volume_at + label_offset, volume_at + volume_size, label)) {
      return damaged("volume label");
    }
    const bool base_ok = unicode && base_offset_w != 0
                             ? base_offset_w >= header_size && r.utf16_z(pos + base_offset_w, end, base)
                             : base_offset >= header_size && r.ansi_z(pos + base_offset, end, base);
    if (!base_ok) {
      return damaged("local base path");
    }
  }
  // The network block is only checked for size; its contents are not read.
  if ((flags & LINK_INFO_NETWORK) != 0) {
    std::uint32_t network_size = 0;
    if (network_offset < header_size || network_offset > info_size - 4 ||
        !r.u32(pos + network_offset, network_size) || network_size < 0x14 ||
        network_size > info_size - network_offset) {
      return damaged("network location size");
    }
  }
  std::string suffix;
  if (unicode && suffix_offset_w != 0) {
    if (suffix_offset_w < header_size || !r.utf16_z(pos + suffix_offset_w, end, suffix)) {
      return damaged("common path suffix");
    }
  } else if (suffix_offset != 0 &&
             (suffix_offset < header_size || !r.ansi_z(pos + suffix_offset, end, suffix))) {
    return damaged("common path suffix");
  }
  // A target is produced only when the link has a local path. Base "C:\dir" and suffix "a.txt"
  // join as "C:\dir\a.txt".
  if ((flags & LINK_INFO_VOLUME_AND_PATH) != 0) {
    target = base;
    if (!suffix.empty() && !target.empty() && target.back() != '\\') {
      target.push_back('\\');
    }
    target += suffix;
  }
  pos = end;
  return true;
}

// `pos` is taken by value; the blocks are only size-checked, not interpreted.
bool parse_extra_data(const Reader& r, std::size_t pos) {
  // Blocks of size, signature and data up to a terminal block of a size
  // below 4; a link that simply ends after its strings is taken as well.
  while (r.fits(pos, 4)) {
    std::uint32_t block_size = 0;
    r.u32(pos, block_size);
    if (block_size < 4) {
      return true;
    }
    if (block_size < EXTRA_BLOCK_MIN_SIZE || !r.fits(pos, block_size)) {
      return damaged("extra data block size");
    }
    pos += block_size;
  }
  return true;
}

} // namespace

// "readme.txt" already fits and is returned unchanged, keeping its case. For ".profile" the base
// is empty, so it does not fit; leading dots are no extension, squeeze drops them, and the result
// is "PROFIL~1". For "..." nothing survives, so the result is "_~1".
std::string shell_link_short_name(std::string_view name) {
  constexpr std::string_view invalid = "+,;=[]\"*/:<>?\\|";
  const auto usable = [&](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte > 0x20 && byte < 0x7F && c != '.' && invalid.find(c) == std::string_view::npos;
  };
  const std::size_t dot = name.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  bool fits =
      !base.empty() && base.size() <= 8 && ext.size() <= 3 && (dot == std::string_view::npos || !ext.empty());
  for (const char c : base) {
    fits = fits && usable(c);
  }
  for (const char c : ext) {
    fits = fits && usable(c);
  }
  if (fits) {
    return std::string(name);
  }
  // Leading dots do not count as the extension's dot: ".profile" has none.
  const bool has_ext = dot != std::string_view::npos && name.find_first_not_of('.') < dot;
  const std::string_view long_base = has_ext ? base : name;
  const auto squeeze = [&](std::string_view part, std::size_t limit) {
    std::string out;
    for (const char c : part) {
      // The limit counts output characters, so skipped dots and spaces do not use it up.
      if (out.size() == limit) {
        break;
      }
      const auto byte = static_cast<std::uint8_t>(c);
      if (c == '.' || c == ' ') {
        continue;
      }
      // Bytes of 0x80 and above and the characters in `invalid` become '_'.
      out.push_back(byte >= 0x80 || invalid.find(c) != std::string_view::npos ? '_' : ascii_upper(c));
    }
    return out;
  };
  std::string out = squeeze(long_base, 6);
  if (out.empty()) {
    out = "_";
  }
  out += "~1";
  const std::string short_ext = has_ext ? squeeze(ext, 3) : std::string{};
  if (!short_ext.empty()) {
    out += '.';
    out += short_ext;
  }
  return out;
}

bool shell_link_encode(const ShellLink& link, std::vector<std::uint8_t>& out) {
  const std::optional<std::string> full = path_full(link.target);
  if (!full) {
    return false;
  }
  // Only drive paths "X:\..." are accepted, because the ID list and LinkInfo are built from a
  // drive letter.
  if (full->size() < 3 || (*full)[1] != ':' || (*full)[2] != '\\') {
    set_last_error(Error::invalid_name, Errno::invalid,
                   "a shortcut target must be on a drive: " + link.target);
    return false;
  }
  // Holds references into `link`, which outlives the array. The order of `strings` is the order
  // the format stores them and matches shell_link_parse.
  struct Field {
    std::uint32_t flag;
    const std::string& text;
  };
  const std::array<Field, 5> strings = {
      Field{LINK_HAS_NAME, link.description}, Field{LINK_HAS_RELATIVE_PATH, link.relative_path},
      Field{LINK_HAS_WORKING_DIR, link.working_dir}, Field{LINK_HAS_ARGUMENTS, link.arguments},
      Field{LINK_HAS_ICON_LOCATION, link.icon_path}};
  // Every written link has an ID list, a LinkInfo and UTF-16 strings; a string flag is set only
  // for a non-empty text.
  std::uint32_t flags = LINK_HAS_ID_LIST | LINK_HAS_LINK_INFO | LINK_IS_UNICODE;
  for (const Field& field : strings) {
    if (field.text.size() > 0xFFFF) {
      set_last_error(Error::invalid_parameter, Errno::invalid,
                     "a shortcut text is longer than 65535 characters");
      return false;
    }
    if (!field.text.empty()) {
      flags |= field.flag;
    }
  }

  const HostEntry target = host_entry(*full);
  std::vector<std::uint8_t> bytes;
  Writer w(bytes);
  w.u32(LINK_HEADER_SIZE);
  w.bytes(LINK_CLSID);
  w.u32(flags);
  w.u32(target.data.attributes);
  w.u64(target.data.creation_time);
  w.u64(target.data.access_time);
  w.u64(target.data.write_time);
  w.u32(target.data.size);
  // A negative index is stored as its two's-complement bits; shell_link_parse casts it back.
  w.u32(static_cast<std::uint32_t>(link.icon_index));
  w.u32(stored_show_command(link.show_command));
  w.u16(0); // no hot key
  // Two reserved bytes and two reserved u32s complete the 76-byte header: 4 + 16 + 4 + 4 + 24 + 4
  // + 4 + 4 + 2 + 10 = 0x4C.
  w.zeros(2 + 4 + 4);
  write_id_list(w, *full);
  write_link_info(w, *full);
  for (const Field& field : strings) {
    if (!field.text.empty()) {
      write_string(w, utf16_from_ansi(field.text));
    }
  }
  w.u32(0); // terminal extra data block
  // `out` is assigned only on success.
  out = std::move(bytes);
  return true;
}

int shell_link_save(const ShellLink& link, std::string_view lnk_win_path) {
  std::vector<std::uint8_t> bytes;
  if (!shell_link_encode(link, bytes)) {
    return -1;
  }
  File* file = file_open(lnk_win_path, "wb");
  if (file == nullptr) {
    return -1;
  }
  const bool written = file_write(bytes.data(), 1, bytes.size(), *file) == bytes.size();
  const bool closed = file_close(file) == 0;
  if (!written || !closed) {
    // The error is captured before file_delete, which may change it.
    const Error error = last_error();
    const Errno crt = last_errno();
    const std::string text = last_error_text();
    file_delete(lnk_win_path);
    // A short write that left no error behind is reported as a full disk.
    set_last_error(error == Error::none ? Error::disk_full : error,
                   crt == Errno::none ? Errno::no_space : crt,
                   text.empty() ? "the shortcut could not be written: " + std::string(lnk_win_path) : text);
    return -1;
  }
  clear_last_error();
  return 0;
}

bool shell_link_parse(std::span<const std::uint8_t> bytes, ShellLink& out) {
  const Reader r(bytes);
  std::uint32_t header_size = 0;
  // Once the 0x4C header bytes are known to fit, the unchecked reads and direct indexing below
  // cannot run past the data.
  if (!r.u32(0, header_size) || header_size != LINK_HEADER_SIZE || !r.fits(0, LINK_HEADER_SIZE)) {
    return damaged("header size");
  }
  for (std::size_t i = 0; i < LINK_CLSID.size(); ++i) {
    if (bytes[4 + i] != LINK_CLSID[i]) {
      return damaged("class id");
    }
  }
  ShellLink link;
  std::uint32_t icon_index = 0;
  r.u32(0x14, link.flags);
  r.u32(0x18, link.target_data.attributes);
  r.u64(0x1C, link.target_data.creation_time);
  r.u64(0x24, link.target_data.access_time);
  r.u64(0x2C, link.target_data.write_time);
  r.u32(0x34, link.target_data.size);
  r.u32(0x38, icon_index);
  r.u32(0x3C, link.show_command);
  link.icon_index = static_cast<std::int32_t>(icon_index);

  std::size_t pos = LINK_HEADER_SIZE;
  if ((link.flags & LINK_HAS_ID_LIST) != 0 && !parse_id_list(r, pos, link)) {
    return false;
  }
  std::string info_target;
  if ((link.flags & LINK_HAS_LINK_INFO) != 0 && !parse_link_info(r, pos, info_target)) {
    return false;
  }
  // LINK_IS_UNICODE decides only the string encoding; LinkInfo and ID list strings carry their
  // own.
  const bool unicode = (link.flags & LINK_IS_UNICODE) != 0;
  const std::array<std::pair<std::uint32_t, std::string*>, 5> strings = {
      std::pair{LINK_HAS_NAME, &link.description}, std::pair{LINK_HAS_RELATIVE_PATH, &link.relative_path},
      std::pair{LINK_HAS_WORKING_DIR, &link.working_dir}, std::pair{LINK_HAS_ARGUMENTS, &link.arguments},
      std::pair{LINK_HAS_ICON_LOCATION, &link.icon_path}};
  for (const auto& [flag, text] : strings) {
    if ((link.flags & flag) == 0) {
      continue;
    }
    std::uint16_t count = 0;
    if (!r.u16(pos, count) || !r.counted(pos + 2, count, unicode, *text)) {
      return damaged("string data");
    }
    // Advances by the count in characters times the unit size, so three UTF-16 characters take 2 +
    // 6 bytes.
    pos += 2 + static_cast<std::size_t>(count) * (unicode ? 2 : 1);
  }
  if (!parse_extra_data(r, pos)) {
    return false;
  }
  // ForceNoLinkInfo: the block is there but is not to be used.
  if ((link.flags & LINK_FORCE_NO_LINK_INFO) != 0) {
    info_target.clear();
  }
  // A LinkInfo target wins, and the ID list path is the fallback.
  link.target = info_target.empty() ? link.id_list_path : info_target;
  out = std::move(link);
  clear_last_error();
  return true;
}

bool shell_link_load(std::string_view lnk_win_path, ShellLink& out) {
  File* file = file_open(lnk_win_path, "rb");
  if (file == nullptr) {
    return false;
  }
  // One byte more than the limit is read, so a count above LINK_MAX_FILE_SIZE shows that the file
  // is too large.
  std::vector<std::uint8_t> bytes(LINK_MAX_FILE_SIZE + 1);
  const std::size_t got = file_read(bytes.data(), 1, bytes.size(), *file);
  const bool failed = file_error(*file);
  file_close(file);
  // A read error is reported as access denied, whatever its cause.
  if (failed) {
    set_last_error(Error::access_denied, Errno::access,
                   "the shortcut could not be read: " + std::string(lnk_win_path));
    return false;
  }
  if (got > LINK_MAX_FILE_SIZE) {
    return damaged("file too large");
  }
  bytes.resize(got);
  return shell_link_parse(bytes, out);
}

} // namespace os
