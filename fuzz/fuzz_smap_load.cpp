// Loads arbitrary bytes as two string map images back to back (as an
// archive index holds them: raw data blocks, then member records through a
// load function), checks what a load may leave behind, and checks that a
// map that loaded completely is saved and loaded back unchanged.

#include "foundation/string_map.h"
#include "fuzz/support_temp_machine.h"
#include "os/file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Corrupt headers may ask for gigabytes; such a request fails here as it
// would on a machine without the memory, instead of exhausting the fuzzer.
constexpr std::size_t LARGEST_BLOCK = std::size_t{1} << 24;

void* limited_allocate(std::size_t size) {
  return size > LARGEST_BLOCK ? nullptr : std::malloc(size);
}
void* limited_reallocate(void* block, std::size_t size) {
  return size > LARGEST_BLOCK ? nullptr : std::realloc(block, size);
}
void release(void* block) {
  std::free(block);
}

int load_record(os::File& file, void* data, int data_size, int) {
  if (data_size != 16)
    return -1;
  return os::file_read(data, 1, 16, file) == 16 ? 0 : -1;
}

int save_record(os::File& file, const void* data, int data_size, int) {
  if (data_size != 16)
    return -1;
  return os::file_write(data, 1, 16, file) == 16 ? 0 : -1;
}

// Right after a load every entry has a data block exactly when the map has a
// data size; later inserts without data relax that.
void check_shape(const StringMap& map, bool loaded) {
  if (map.magic != SMAP_MAGIC || map.count < 0 || map.count > map.capacity || map.data_size < 0)
    std::abort();
  if (map.capacity > 0 && map.entries == nullptr)
    std::abort();
  for (int i = 0; i < map.count; ++i) {
    const StringMapEntry& entry = map.entries[i];
    if (entry.key == nullptr || std::strlen(entry.key) > SMAP_MAX_IMAGE_KEY)
      std::abort();
    if (loaded && (entry.data != nullptr) != (map.data_size > 0))
      std::abort();
  }
}

bool same(const StringMap& a, const StringMap& b) {
  if (a.count != b.count || a.capacity != b.capacity || a.data_size != b.data_size)
    return false;
  for (int i = 0; i < a.count; ++i) {
    if (std::strcmp(a.entries[i].key, b.entries[i].key) != 0)
      return false;
    if (a.data_size > 0 &&
        std::memcmp(a.entries[i].data, b.entries[i].data, static_cast<std::size_t>(a.data_size)) != 0)
      return false;
  }
  return true;
}

void round_trip(const StringMap& map) {
  os::File* out = os::file_open("C:\\saved.bin", "wb");
  if (out == nullptr)
    std::abort();
  const int saved = smap_save(*out, map, 0);
  if (os::file_close(out) != 0 || saved != 0)
    std::abort();
  os::File* in = os::file_open("C:\\saved.bin", "rb");
  StringMap back{};
  if (in == nullptr || smap_init(back, 0, 0, &map.funcs) != 0)
    std::abort();
  const int loaded = smap_load(*in, back, 0);
  os::file_close(in);
  if (loaded != 0 || !same(map, back))
    std::abort();
  smap_free(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  smap_set_allocator(limited_allocate, limited_reallocate, release);
  const std::string name = fuzz_support::put_file("image.bin", data, size);
  os::File* file = os::file_open(name, "rb");
  if (file == nullptr)
    std::abort();

  const StringMapIo records{
      .load_file = load_record, .save_file = save_record, .load_stream = nullptr, .save_stream = nullptr};
  StringMap directories{};
  StringMap members{};
  if (smap_init(directories, 0, 0, nullptr) != 0 || smap_init(members, 0, 16, &records) != 0)
    std::abort();
  const bool first = smap_load(*file, directories, 0) == 0;
  const bool second = first && smap_load(*file, members, 0) == 0;
  os::file_close(file);

  check_shape(directories, true);
  check_shape(members, true);
  if (first)
    round_trip(directories);
  if (second)
    round_trip(members);
  for (StringMap* map : {&directories, &members}) {
    // Whatever was loaded stays a usable map.
    smap_insert(*map, "fuzz", nullptr);
    if (map->count > 0)
      smap_delete(*map, map->entries[map->count / 2].key);
    check_shape(*map, false);
  }
  smap_free(directories);
  smap_free(members);
  return 0;
}
