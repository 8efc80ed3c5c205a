// game: the sample disc's stand-in for the game itself. It reads duskfen.cfg
// (from the current directory, else from its own) and says what it found:
// where the music is and where each data archive would be read from. Exit
// status 0 when the configuration was read and both archives are there.

#include <cstdio>
#include <string>

#include "foundation/config.h"
#include "os/file.h"
#include "os/path.h"

namespace {

constexpr const char* CONFIG_NAME = "duskfen.cfg";

std::string program_directory() {
  const std::string path = os::program_path();
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

const char* text_or_none(const Config& config, const char* section, const char* key) {
  const char* value = nullptr;
  return cfg_get_text(config, section, key, value) ? value : "(not set)";
}

// Reports one archive; true when it is there.
bool report_archive(const Config& config, const char* key) {
  const char* path = text_or_none(config, "system", key);
  const std::int64_t size = os::file_size(path);
  if (size < 0) {
    std::printf("  %-10s %s (missing!)\n", key, path);
    return false;
  }
  std::printf("  %-10s %s (%lld bytes)\n", key, path, static_cast<long long>(size));
  return true;
}

void report_directory(const Config& config, const char* section, const char* key) {
  const char* path = text_or_none(config, section, key);
  const bool there = os::path_kind(path) == os::PathKind::directory;
  std::printf("  %-10s %s%s\n", key, path, there ? "" : " (not there)");
}

} // namespace

int main() {
  Config config{};
  cfg_init(config, 4);
  std::string used = CONFIG_NAME;
  if (!cfg_read_file(config, used.c_str(), 0)) {
    used = program_directory() + CONFIG_NAME;
    if (!cfg_read_file(config, used.c_str(), 0)) {
      std::printf("Duskfen: cannot find %s; please run the installer again.\n", CONFIG_NAME);
      cfg_free(config);
      return 1;
    }
  }
  std::printf("Duskfen: read %s\n", used.c_str());
  std::printf("Music:\n");
  report_directory(config, "sound", "music_path1");
  report_directory(config, "sound", "music_path2");
  std::printf("Archives:\n");
  const bool actors = report_archive(config, "actors_dat");
  const bool world = report_archive(config, "world_dat");
  std::printf("Patches:\n");
  report_directory(config, "system", "actors_patches");
  report_directory(config, "system", "world_patches");
  std::printf("Picture cache: %s\n", text_or_none(config, "system", "image_cache_size"));
  cfg_free(config);
  if (!actors || !world) {
    std::printf("Duskfen: an archive is missing; is the disc in its drive?\n");
    return 1;
  }
  std::printf("Duskfen: ready to play.\n");
  return 0;
}
