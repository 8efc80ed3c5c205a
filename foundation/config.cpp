/*
 * Keeps settings as a two-level map and reads and writes them as INI-style text. The Config maps
 * section names to data blocks, each holding a StringMap of keys. Each key's data block holds a
 * pointer to a value string allocated through track_malloc, which cfg_set_text and cfg_free
 * release. cfg_read_file passes each line to cfg_read_line, which either switches the current
 * section or stores a key=value pair in it; cfg_write_file writes the sections back in map order.
 * These functions return 1 on success and 0 on failure, the reverse of the smap calls they wrap.
 */
#include "foundation/config.h"

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/track_memory.h"
#include "os/file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* MODULE = "config";

// The section that key lines go into. It is parser state of the whole
// process: a later file starts where the previous one stopped.
std::array<char, CFG_TEXT_SIZE> g_current_section = {'U', 'n', 'k', 'n', 'o', 'w', 'n', '\0'};

constexpr std::string_view WHITE_SPACE = "\t\n\v\f\r ";

bool is_white(char c) {
  return c != '\0' && WHITE_SPACE.find(c) != std::string_view::npos;
}

// The default arguments take the caller's line, so the tracker records where the text was
// allocated or freed, not this helper.
char* copy_text(std::string_view text, int line = __builtin_LINE()) {
  auto* copy = static_cast<char*>(track_malloc(text.size() + 1, MODULE, line));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void free_text(void* text, int line = __builtin_LINE()) {
  track_free(text, MODULE, line);
}

// Copies at most size - 1 characters of text and terminates.
void copy_bounded(char* out, std::size_t size, std::string_view text) {
  // size must be at least 1: size 4 with "abcdef" keeps "abc".
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The section's map inside its entry of the Config, or null.
StringMap* find_section(const Config& config, const char* section) {
  const int index = smap_search(config, section);
  if (index < 0)
    return nullptr;
  return static_cast<StringMap*>(config.entries[index].data);
}

// The data block holds the bytes of a char*, which memcpy reads whatever the block's alignment.
char* value_of(const StringMapEntry& entry) {
  char* value = nullptr;
  if (entry.data != nullptr)
    std::memcpy(&value, entry.data, sizeof value);
  return value;
}

void free_section(StringMap& section) {
  for (int i = 0; i < section.count; ++i) {
    if (char* value = value_of(section.entries[i]))
      free_text(value);
  }
  smap_free(section);
}

// One open settings file: a plain file, or a stream of the archive layer
// (a member of the current database, or a plain file under its patches
// path).
struct TextFile {
  os::File* plain = nullptr;
  ArchiveFile* stream = nullptr;
};

// Only archive == 1 goes through the archive layer; any other value opens a host file. After a
// successful open exactly one of plain and stream is set, and the helpers below test which.
bool open_text(TextFile& file, const char* name, const char* mode, int archive) {
  if (archive == 1) {
    file.stream = afile_open(name, mode);
    return file.stream != nullptr;
  }
  file.plain = os::file_open(name, mode);
  return file.plain != nullptr;
}

char* read_line(TextFile& file, char* buffer, int size) {
  if (file.stream != nullptr)
    return afile_gets(buffer, size, file.stream);
  return os::file_gets(buffer, size, *file.plain);
}

bool write_text(TextFile& file, const char* text) {
  if (file.stream != nullptr)
    return afile_printf(file.stream, "%s", text) == 0;
  return os::file_puts(text, *file.plain) == 0;
}

bool close_text(TextFile& file) {
  if (file.stream != nullptr)
    return afile_close(file.stream) == 0;
  return os::file_close(file.plain) == 0;
}

} // namespace

int cfg_init(Config& config, int capacity) {
  // Each section entry's data block has room for a whole StringMap of keys.
  return smap_init(config, capacity, static_cast<int>(sizeof(StringMap)), nullptr) == 0 ? 1 : 0;
}

int cfg_free(Config& config) {
  if (config.magic != SMAP_MAGIC)
    return 0;
  for (int i = 0; i < config.count; ++i) {
    if (auto* section = static_cast<StringMap*>(config.entries[i].data))
      free_section(*section);
  }
  smap_free(config);
  return 1;
}

int cfg_ensure_section(Config& config, const char* section) {
  if (section == nullptr || config.magic != SMAP_MAGIC)
    return 0;
  if (smap_search(config, section) >= 0)
    return 1;
  // The new key map goes into the section entry's data block, where find_section later reads it.
  // The local map is freed here only if the insert fails.
  StringMap keys{};
  if (smap_init(keys, CFG_SECTION_CAPACITY, static_cast<int>(sizeof(char*)), nullptr) != 0)
    return 0;
  if (smap_insert(config, section, &keys) != 0) {
    smap_free(keys);
    return 0;
  }
  return 1;
}

int cfg_get_text(const Config& config, const char* section, const char* key, const char*& value) {
  if (section == nullptr || key == nullptr)
    return 0;
  const StringMap* keys = find_section(config, section);
  if (keys == nullptr)
    return 0;
  const int index = smap_search(*keys, key);
  if (index < 0)
    return 0;
  // A key stored with no value counts as missing.
  value = value_of(keys->entries[index]);
  return value != nullptr ? 1 : 0;
}

int cfg_set_text(Config& config, const char* section, const char* key, const char* value) {
  if (section == nullptr || key == nullptr || value == nullptr || cfg_ensure_section(config, section) == 0)
    return 0;
  StringMap* keys = find_section(config, section);
  if (keys == nullptr)
    return 0;
  // The new value and the key's spelling are copied before the old entry
  // goes, so that a caller may pass the stored value or key itself.
  char* copy = copy_text(value);
  const std::string spelling = key;
  const int index = smap_search(*keys, key);
  // An existing key is removed with its value and inserted again rather than overwritten in place.
  if (index >= 0) {
    if (char* old = value_of(keys->entries[index]))
      free_text(old);
    smap_delete(*keys, keys->entries[index].key);
  }
  if (smap_insert(*keys, spelling.c_str(), &copy) != 0) {
    free_text(copy);
    return 0;
  }
  return 1;
}

int cfg_get_number(const Config& config, const char* section, const char* key, int& value) {
  const char* text = nullptr;
  if (cfg_get_text(config, section, key, text) == 0)
    return 0;
  // Lenient parsing: " -42abc" gives -42, and text with no digits gives 0 and still returns 1.
  while (is_white(*text))
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  // Unsigned arithmetic: an overlong number wraps instead of overflowing.
  std::uint32_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(*text - '0');
  // Negation is unsigned too: "-2147483648" gives magnitude 2147483648, which converts to
  // -2147483648.
  value = static_cast<int>(negative ? 0u - magnitude : magnitude);
  return 1;
}

int cfg_set_number(Config& config, const char* section, const char* key, int value) {
  // 16 bytes fit the longest int text, "-2147483648", with its NUL.
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%d", value);
  return cfg_set_text(config, section, key, text.data());
}

char** cfg_get_list(const Config& config, const char* section, const char* key, int& count) {
  count = 0;
  const char* value = nullptr;
  if (cfg_get_text(config, section, key, value) == 0)
    return nullptr;
  // The list exists before any item, so a value such as "" or "," still returns it with count 0;
  // either way it is freed with cfg_free_list.
  auto** list = static_cast<char**>(track_malloc(0, MODULE, __LINE__));
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // Empty pieces are dropped, and only leading white space is removed: "a, b,,c " gives "a", "b"
    // and "c ". A piece of only spaces is kept as "".
    if (piece.empty())
      continue;
    while (!piece.empty() && is_white(piece.front()))
      piece.remove_prefix(1);
    list = static_cast<char**>(
        track_realloc(list, (static_cast<std::size_t>(count) + 1) * sizeof(char*), MODULE, __LINE__));
    list[count++] = copy_text(piece);
  }
  return list;
}

int cfg_free_list(char** list, int count) {
  if (list == nullptr || count < 0)
    return 0;
  for (int i = 0; i < count; ++i) {
    if (list[i] != nullptr)
      free_text(list[i]);
  }
  free_text(list);
  return 1;
}

int cfg_strip(char* text) {
  if (text == nullptr)
    return 0;
  // The end is trimmed first so that the memmove copies the shortened text with its NUL. An
  // all-white text ends as "" with nothing moved.
  std::size_t end = std::strlen(text);
  while (end > 0 && is_white(text[end - 1]))
    --end;
  text[end] = '\0';
  std::size_t start = 0;
  while (is_white(text[start]))
    ++start;
  if (start > 0)
    std::memmove(text, text + start, end - start + 1);
  return 1;
}

int cfg_split_pair(char* line, char (&key)[CFG_TEXT_SIZE], char (&value)[CFG_TEXT_SIZE]) {
  if (line == nullptr)
    return 0;
  // Splits at the first '=': "a = b=c" gives key "a" and value "b=c". Each part is cut to
  // CFG_TEXT_SIZE - 1 characters before stripping, which also removes the line feed a read line
  // keeps.
  char* equals = std::strchr(line, '=');
  if (equals == nullptr)
    return 0;
  copy_bounded(key, sizeof key, std::string_view(line, static_cast<std::size_t>(equals - line)));
  copy_bounded(value, sizeof value, equals + 1);
  cfg_strip(key);
  cfg_strip(value);
  return 1;
}

int cfg_read_line(Config& config, char* line) {
  if (line == nullptr)
    return 0;
  // Comments are cut first, so a ';' ends a value too, and brackets after it are not seen.
  if (char* comment = std::strchr(line, ';'))
    *comment = '\0';
  // A '[' followed anywhere by ']' makes a section header. The stripped text between them becomes
  // the section for every later key, in this file and the next, and the rest of the line is
  // ignored. A '[' without ']' is treated as a possible key line.
  if (char* open = std::strchr(line, '[')) {
    if (char* close = std::strchr(open + 1, ']')) {
      copy_bounded(g_current_section.data(), g_current_section.size(),
                   std::string_view(open + 1, static_cast<std::size_t>(close - open - 1)));
      cfg_strip(g_current_section.data());
      return 1;
    }
  }
  // Blank, comment-only and '='-less lines are skipped and count as success.
  if (std::strchr(line, '=') == nullptr)
    return 1;
  char key[CFG_TEXT_SIZE];
  char value[CFG_TEXT_SIZE];
  cfg_split_pair(line, key, value);
  return cfg_set_text(config, g_current_section.data(), key, value);
}

int cfg_read_file(Config& config, const char* name, int from_archive) {
  if (name == nullptr || config.magic != SMAP_MAGIC)
    return 0;
  TextFile file;
  // Text mode makes a member's CR LF line ends reach the parser as a single LF.
  if (!open_text(file, name, "rt", from_archive))
    return 0;
  // A line longer than the buffer arrives in pieces; each is parsed as a
  // line of its own. A failed store skips that one key.
  std::array<char, CFG_TEXT_SIZE> line{};
  while (read_line(file, line.data(), static_cast<int>(line.size())) != nullptr)
    cfg_read_line(config, line.data());
  close_text(file);
  return 1;
}

int cfg_write_file(const Config& config, const char* name, int to_archive) {
  if (name == nullptr || config.magic != SMAP_MAGIC)
    return 0;
  TextFile file;
  if (!open_text(file, name, "wt", to_archive))
    return 0;
  bool ok = true;
  // Writing stops at the first failed write, and the file is still closed below. Each section
  // becomes a "[name]" line, then "key=value" lines with a missing value written empty, then a
  // blank line.
  for (int i = 0; i < config.count && ok; ++i) {
    const StringMapEntry& section = config.entries[i];
    ok = write_text(file, "[") && write_text(file, section.key) && write_text(file, "]\n");
    const auto* keys = static_cast<const StringMap*>(section.data);
    for (int k = 0; keys != nullptr && k < keys->count && ok; ++k) {
      const char* value = value_of(keys->entries[k]);
      ok = write_text(file, keys->entries[k].key) && write_text(file, "=") &&
           write_text(file, value != nullptr ? value : "") && write_text(file, "\n");
    }
    ok = ok && write_text(file, "\n");
  }
  // A write that fails (a full disk) must not be reported as a saved file.
  const bool closed = close_text(file);
  return ok && closed ? 1 : 0;
}
