// cfgwriter SOURCE DEST TYPE MEMORY_KB
//
// Writes the game's configuration file DEST\duskfen.cfg: where the music
// lies, whether each of the two large data archives is read from the disc
// (SOURCE) or from the hard disk (DEST) for the install type, and how large
// the picture cache may be for the machine's memory. The installer runs it
// after copying the game and does not read its exit status, which is 1 on
// every path. Nothing is printed, whatever happens.

#include <array>
#include <cctype>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "os/ascii.h"
#include "os/code_page.h"
#include "os/file.h"
#include "os/path.h"
#include "os/path_join.h"

namespace {

constexpr int EXIT_STATUS = 1;
constexpr std::size_t DIR_BUFFER_SIZE = os::MAX_PATH_LEN; // source, destination and output path buffers
constexpr std::string_view CONFIG_NAME = "duskfen.cfg";

// Install types in the order they are matched; the index is the type number.
constexpr std::array<std::string_view, 4> TYPE_NAMES = {"small", "medium", "large", "huge"};
constexpr int ACTORS_FROM_DEST_TYPE = 2; // "large" and above keep actors.dat on the hard disk
constexpr int WORLD_FROM_DEST_TYPE = 3;  // only "huge" keeps world.dat there too
constexpr int MIN_CACHE_SIZE = 8;

std::optional<int> type_number(std::string_view name) {
  for (std::size_t i = 0; i < TYPE_NAMES.size(); ++i) {
    if (os::ascii_equal_ignoring_case(name, TYPE_NAMES[i])) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// The directory with a trailing backslash, or nothing when it would not fit
// its path buffer (terminator included): a cut path would name another
// directory.
std::optional<std::string> directory_with_backslash(std::string_view dir) {
  const std::string result = os::path_join(dir, "");
  if (result.size() >= DIR_BUFFER_SIZE) {
    return std::nullopt;
  }
  return result;
}

// atoi's rules (leading white space, one sign, digits up to the first other
// character, no digits = 0), saturating instead of overflowing.
int parse_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  value = negative ? -value : value;
  if (value > INT_MAX) {
    return INT_MAX;
  }
  return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

int image_cache_size(std::string_view memory_kb) {
  const int size = parse_decimal(memory_kb) / 1000 / 2;
  return size < MIN_CACHE_SIZE ? MIN_CACHE_SIZE : size;
}

void write_config(os::File& file, const std::string& source, const std::string& dest, int type, int cache) {
  const std::string& actors_dir = type >= ACTORS_FROM_DEST_TYPE ? dest : source;
  const std::string& world_dir = type >= WORLD_FROM_DEST_TYPE ? dest : source;
  os::file_printf(file, "%s\n", "[sound]");
  os::file_printf(file, "music_path1=%sdata\\sound\\music\\\n", dest.c_str());
  os::file_printf(file, "music_path2=%sdata\\sound\\music\\\n", source.c_str());
  os::file_printf(file, "\n[system]\n");
  os::file_printf(file, "actors_dat=");
  os::file_printf(file, "%sactors.dat\n", actors_dir.c_str());
  os::file_printf(file, "actors_patches=%sdata\n", dest.c_str());
  os::file_printf(file, "world_dat=");
  os::file_printf(file, "%sworld.dat\n", world_dir.c_str());
  os::file_printf(file, "world_patches=%sdata\n", dest.c_str());
  os::file_printf(file, "image_cache_size=%d\n", cache);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    return EXIT_STATUS;
  }
  const std::optional<int> type = type_number(argv[3]);
  if (!type) {
    return EXIT_STATUS;
  }
  // The directories are ANSI text inside the program, as paths are.
  const std::optional<std::string> source = directory_with_backslash(os::ansi_from_host_text(argv[1]));
  const std::optional<std::string> dest = directory_with_backslash(os::ansi_from_host_text(argv[2]));
  if (!source || !dest || dest->size() + CONFIG_NAME.size() >= DIR_BUFFER_SIZE) {
    return EXIT_STATUS;
  }
  os::File* file = os::file_open(*dest + std::string(CONFIG_NAME), "wt");
  if (file == nullptr) {
    return EXIT_STATUS;
  }
  write_config(*file, *source, *dest, *type, image_cache_size(argv[4]));
  os::file_close(file);
  return EXIT_STATUS;
}
