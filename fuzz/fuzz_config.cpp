// Parses arbitrary bytes as a settings file, both through cfg_read_file (in
// 255-character pieces) and line by line through cfg_read_line (lines of any
// length), then reads every value back in every form, writes the settings
// out and frees them, checking that the tracked total returns to where it
// started.

#include "foundation/config.h"
#include "foundation/track_memory.h"
#include "fuzz/support_temp_machine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check_sorted(const StringMap& map) {
  for (int i = 1; i < map.count; ++i) {
    if (smap_compare(map.entries[i - 1].key, map.entries[i].key) >= 0)
      std::abort();
  }
}

void read_everything(const Config& config) {
  check_sorted(config);
  for (int i = 0; i < config.count; ++i) {
    const char* section = config.entries[i].key;
    if (std::strlen(section) >= CFG_TEXT_SIZE)
      std::abort();
    const auto* keys = static_cast<const StringMap*>(config.entries[i].data);
    check_sorted(*keys);
    for (int k = 0; k < keys->count; ++k) {
      const char* key = keys->entries[k].key;
      const char* value = nullptr;
      if (std::strlen(key) >= CFG_TEXT_SIZE || cfg_get_text(config, section, key, value) != 1 ||
          std::strlen(value) >= CFG_TEXT_SIZE)
        std::abort();
      int number = 0;
      cfg_get_number(config, section, key, number);
      int count = 0;
      char** list = cfg_get_list(config, section, key, count);
      if (list == nullptr || cfg_free_list(list, count) != 1)
        std::abort();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  smap_set_allocator(track_map_allocate, track_map_reallocate, track_map_free);
  const int total = track_get_total();
  const std::string name = fuzz_support::put_file("fuzz.ini", data, size);

  Config config{};
  if (cfg_init(config, 4) != 1 || cfg_read_file(config, name.c_str(), 0) != 1)
    std::abort();
  read_everything(config);

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    cfg_read_line(config, line.data());
    start = end + 1;
  }
  read_everything(config);

  if (cfg_write_file(config, "C:\\written.ini", 0) != 1)
    std::abort();
  Config back{};
  if (cfg_init(back, 0) != 1 || cfg_read_file(back, "C:\\written.ini", 0) != 1)
    std::abort();
  read_everything(back);
  cfg_free(back);
  cfg_free(config);
  if (track_get_total() != total)
    std::abort();
  return 0;
}
