// mkdisc SOURCE_DIR DISC_DIR STAGE_DIR
//
// Builds the sample disc's data from its sources: copies the game's text
// files onto the disc with DOS line ends, generates its binary data (the two
// large archives and the music) deterministically, and stages what goes into
// the installer's archive: the settings file and the install types' list
// files, each given an "s=" line with the real total size of the files it
// copies.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t ACTORS_SIZE = 14u << 20;
constexpr std::uintmax_t WORLD_SIZE = 22u << 20;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::string with_crlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

// A small linear congruential generator: the disc must come out the same on
// every build.
class Noise {
public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

private:
  std::uint32_t state_;
};

// A data archive of the game: numbered records, each a readable header and a
// body of tiles, half patterned and half noise, so that it packs like real
// game data does (partly).
std::string game_archive(std::string_view name, std::uintmax_t size, std::uint32_t seed) {
  std::string bytes;
  bytes.reserve(size);
  Noise noise(seed);
  for (unsigned record = 0; bytes.size() < size; ++record) {
    char header[64];
    const int n = std::snprintf(header, sizeof header, "%.8s record %06u\n", name.data(), record);
    bytes.append(header, static_cast<std::size_t>(n));
    const std::uint32_t body = 2048 + noise.next() % 4096;
    for (std::uint32_t i = 0; i < body && bytes.size() < size; ++i) {
      const bool patterned = (i / 256) % 2 == 0;
      bytes += static_cast<char>(patterned ? (record + i / 16) & 0x3F : noise.next() & 0xFF);
    }
  }
  bytes.resize(size);
  return bytes;
}

// A valid type-0 MIDI file playing a few notes.
std::string midi_tune(const std::vector<std::uint8_t>& notes) {
  std::string track;
  for (std::uint8_t note : notes) {
    track += std::string{'\x00', '\x90', static_cast<char>(note), '\x60'};
    track += std::string{'\x60', '\x80', static_cast<char>(note), '\x40'};
  }
  track += std::string{'\x00', '\xFF', '\x2F', '\x00'};
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  return "MThd" + be32(6) + std::string{'\0', '\0', '\0', '\1', '\0', '\x60'} + "MTrk" +
         be32(static_cast<std::uint32_t>(track.size())) + track;
}

// The source of an "f=" line: a quoted name or the text up to the first blank.
std::string list_source(const std::string& rest) {
  std::size_t i = rest.find_first_not_of(" \t");
  if (i == std::string::npos) {
    return {};
  }
  if (rest[i] == '"') {
    const std::size_t end = rest.find('"', i + 1);
    return end == std::string::npos ? std::string{} : rest.substr(i + 1, end - i - 1);
  }
  return rest.substr(i, rest.find_first_of(" \t", i) - i);
}

fs::path host_path(const fs::path& root, std::string windows_name) {
  for (char& c : windows_name) {
    if (c == '\\') {
      c = '/';
    }
  }
  return root / windows_name;
}

// The list file with its size line: the total of the files it copies.
std::string sized_list(const fs::path& list, const fs::path& disc) {
  std::istringstream lines(read_file(list));
  std::uintmax_t total = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("f=", 0) != 0) {
      continue;
    }
    const fs::path source = host_path(disc, list_source(line.substr(2)));
    if (!fs::is_regular_file(source)) {
      throw std::runtime_error(list.filename().string() + ": no file " + source.string());
    }
    total += fs::file_size(source);
  }
  return "s=" + std::to_string(total) + "\n" + read_file(list);
}

void build(const fs::path& source, const fs::path& disc, const fs::path& stage) {
  for (const auto& entry : fs::recursive_directory_iterator(source / "files")) {
    if (entry.is_regular_file()) {
      const fs::path relative = fs::relative(entry.path(), source / "files");
      write_file(disc / relative, with_crlf(read_file(entry.path())));
    }
  }
  write_file(disc / "actors.dat", game_archive("actors", ACTORS_SIZE, 0xAC7085u));
  write_file(disc / "world.dat", game_archive("world", WORLD_SIZE, 0x3091Du));
  write_file(disc / "data/sound/music/theme.mid", midi_tune({57, 60, 64, 62, 60, 57, 55, 57}));
  write_file(disc / "data/sound/music/night.mid", midi_tune({45, 52, 48, 47, 45}));

  fs::create_directories(stage);
  write_file(stage / "setup.ini", with_crlf(read_file(source / "install/setup.ini")));
  for (const auto& entry : fs::directory_iterator(source / "install")) {
    if (entry.path().extension() == ".lst") {
      const std::string name = entry.path().stem().string() + "WIN.lst";
      write_file(stage / name, with_crlf(sized_list(entry.path(), disc)));
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mkdisc SOURCE_DIR DISC_DIR STAGE_DIR\n";
    return 2;
  }
  try {
    build(argv[1], argv[2], argv[3]);
  } catch (const std::exception& error) {
    std::cerr << "mkdisc: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
