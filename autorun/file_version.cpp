/*
 * Reads the product version from a PE image's version resource without loading the program.
 * file_product_version reads the whole file, and pe_product_version walks its headers. The section
 * table maps relative virtual addresses to file offsets, and the resource tree is descended by
 * type, name and language to a data entry. That entry leads to the VS_VERSIONINFO block whose
 * fixed part holds the version. Every read is bounds-checked through Reader, and any mismatch
 * gives nullopt.
 */
#include "autorun/file_version.h"

#include <vector>

#include "os/file.h"

namespace {

constexpr std::uint16_t RT_VERSION = 16;
constexpr std::size_t VERSION_READ = 200;
constexpr std::uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
constexpr std::size_t MAX_IMAGE = 64 << 20;

struct Reader {
  std::span<const std::uint8_t> b;
  // True when n bytes at `at` lie inside the image, written so that at + n is never computed and
  // cannot overflow.
  bool has(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t u16(std::size_t at) const { return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8; }
  std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

struct Section {
  std::uint32_t virtual_address, virtual_size, raw_size, raw_offset;
};

// The file offset of a relative virtual address, through the section that
// holds it.
std::optional<std::size_t> file_offset(const std::vector<Section>& sections, std::uint32_t rva) {
  for (const Section& s : sections) {
    // A section spans the larger of its virtual and raw sizes, but only the raw part is in the
    // file, so an RVA in the tail beyond it gives nullopt.
    const std::uint32_t extent = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
    if (rva >= s.virtual_address && rva - s.virtual_address < extent) {
      const std::uint32_t within = rva - s.virtual_address;
      if (within >= s.raw_size) {
        return std::nullopt;
      }
      return static_cast<std::size_t>(s.raw_offset) + within;
    }
  }
  return std::nullopt;
}

// An entry of a resource directory at `dir` (offsets relative to the
// resource section's start `base`): the one with `id`, or the first when id
// is 0. Returns the entry's OffsetToData.
std::optional<std::uint32_t> directory_entry(const Reader& r, std::size_t base, std::size_t dir,
                                             std::uint16_t id) {
  if (!r.has(base + dir, 16)) {
    return std::nullopt;
  }
  // A directory's named and ID entry counts sit at bytes 12 and 14, and its 8-byte entries follow
  // the 16-byte header.
  const std::size_t count = r.u16(base + dir + 12) + r.u16(base + dir + 14);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = base + dir + 16 + 8 * i;
    if (!r.has(entry, 8)) {
      return std::nullopt;
    }
    const std::uint32_t name = r.u32(entry);
    // Entries with the high bit set are named and never match an ID.
    if (id == 0 || ((name & 0x80000000u) == 0 && name == id)) {
      return r.u32(entry + 4);
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<ProductVersion> pe_product_version(std::span<const std::uint8_t> image) {
  const Reader r{image};
  if (!r.has(0, 64) || image[0] != 'M' || image[1] != 'Z') {
    return std::nullopt;
  }
  const std::size_t pe = r.u32(0x3C);
  if (!r.has(pe, 24) || r.u32(pe) != 0x00004550) {
    return std::nullopt;
  }
  const std::size_t section_count = r.u16(pe + 6);
  const std::size_t optional_size = r.u16(pe + 20);
  const std::size_t optional = pe + 24;
  if (!r.has(optional, optional_size) || optional_size < 2) {
    return std::nullopt;
  }
  const std::uint32_t magic = r.u16(optional);
  // The data directories start 96 bytes into a PE32 optional header and 112 into PE32+. The
  // resource directory is the third 8-byte entry, so at least three must fit.
  const std::size_t directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
  if (directories == 0 || optional_size < directories + 3 * 8) {
    return std::nullopt;
  }
  const std::uint32_t resource_rva = r.u32(optional + directories + 2 * 8);
  std::vector<Section> sections;
  const std::size_t table = optional + optional_size;
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::size_t s = table + 40 * i;
    if (!r.has(s, 40)) {
      return std::nullopt;
    }
    sections.push_back({r.u32(s + 12), r.u32(s + 8), r.u32(s + 16), r.u32(s + 20)});
  }
  const auto base = file_offset(sections, resource_rva);
  if (!base || resource_rva == 0) {
    return std::nullopt;
  }
  // Type, then name, then language: three levels of directories.
  auto offset = directory_entry(r, *base, 0, RT_VERSION);
  for (int level = 0; level < 2 && offset; ++level) {
    // The type and name levels must point to subdirectories (high bit set); the language level
    // must end at a data entry holding an RVA and a size.
    if ((*offset & 0x80000000u) == 0) {
      return std::nullopt;
    }
    offset = directory_entry(r, *base, *offset & 0x7FFFFFFFu, 0);
  }
  if (!offset || (*offset & 0x80000000u) != 0 || !r.has(*base + *offset, 16)) {
    return std::nullopt;
  }
  const std::uint32_t data_rva = r.u32(*base + *offset);
  const std::uint32_t data_size = r.u32(*base + *offset + 4);
  const auto data = file_offset(sections, data_rva);
  if (!data) {
    return std::nullopt;
  }
  const std::size_t length = data_size < VERSION_READ ? data_size : VERSION_READ;
  if (!r.has(*data, length)) {
    return std::nullopt;
  }
  // VS_VERSIONINFO: wLength, wValueLength, wType, "VS_VERSION_INFO" in
  // UTF-16 with its terminator, padding to 4 bytes, then the root value.
  const Reader v{image.subspan(*data, length)};
  constexpr std::string_view key = "VS_VERSION_INFO";
  // The fixed part starts after 6 header bytes and the 16 UTF-16 characters of the key with its
  // terminator, rounded up to 4: (6 + 32 + 3) / 4 * 4 = 40. wValueLength must cover the 52-byte
  // VS_FIXEDFILEINFO.
  constexpr std::size_t fixed = (6 + 2 * (key.size() + 1) + 3) / 4 * 4;
  if (!v.has(0, fixed + 24) || v.u16(2) < 52) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i <= key.size(); ++i) {
    const std::uint32_t c = v.u16(6 + 2 * i);
    if (c != (i < key.size() ? static_cast<std::uint8_t>(key[i]) : 0u)) {
      return std::nullopt;
    }
  }
  if (v.u32(fixed) != FIXED_SIGNATURE) {
    return std::nullopt;
  }
  // dwProductVersionMS and dwProductVersionLS lie 16 and 20 bytes into VS_FIXEDFILEINFO, after the
  // signature, the structure version and the file version.
  return ProductVersion{v.u32(fixed + 16), v.u32(fixed + 20)};
}

std::optional<ProductVersion> file_product_version(std::string_view win_path) {
  const std::int64_t size = os::file_size(win_path);
  // Empty files and files over 64 MiB are refused before the buffer is allocated; a short read
  // also fails.
  if (size <= 0 || static_cast<std::uint64_t>(size) > MAX_IMAGE) {
    return std::nullopt;
  }
  os::File* file = os::file_open(win_path, "rb");
  if (file == nullptr) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  const std::size_t got = os::file_read(image.data(), 1, image.size(), *file);
  os::file_close(file);
  if (got != image.size()) {
    return std::nullopt;
  }
  return pe_product_version(image);
}
