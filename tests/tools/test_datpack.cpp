// The publisher's archive tool, run as a program on real directory trees.
// Its archives are read back by a small reader written here from the file
// layout alone, so that the format is checked independently of the
// project's own reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/reference_lzss.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tool's exit code, or -1 if the shell did not exit normally, plus everything it wrote to
// stdout and stderr.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent directories are created first, so nested tree paths can be written directly.
void spit(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// ---- an independent reader of the archive layout ----

struct Member {
  // flags gives the member type: 0x20 is stored, 0x10 is LZSS and 0x40 is chunked. offset is
  // absolute in the file, size is the unpacked length and packed is the compressed length.
  std::uint32_t flags, offset, size, packed;
};

// A cursor over the archive bytes. Both readers throw instead of reading past the end; a key is
// prefixed by a single length byte, so it can hold at most 255 bytes.
struct Image {
  const std::string& bytes;
  std::size_t at = 0;
  std::uint32_t be32() {
    if (at + 4 > bytes.size())
      throw std::runtime_error("past the end");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v = (v << 8) | static_cast<std::uint8_t>(bytes[at++]);
    return v;
  }
  std::string key() {
    // at() throws if even the length byte is missing.
    const std::size_t n = static_cast<std::uint8_t>(bytes.at(at++));
    if (at + n > bytes.size())
      throw std::runtime_error("key past the end");
    std::string k = bytes.substr(at, n);
    at += n;
    return k;
  }
};

std::string folded(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Member path ("ART\X.PCX") -> entry; checks the index's ordering rules.
std::map<std::string, Member> read_index(const std::string& bytes) {
  // The header has four big-endian words: the directory count, an unread word, the bytes to skip
  // after each directory key, and another unread word. The directory keys follow, then one block
  // per directory in the same order: its entry count, an unread word, 16 (the bytes of each
  // entry's four words) and an unread word, then each entry's name and four words.
  Image in{bytes};
  std::vector<std::string> dirs;
  const std::uint32_t dir_count = in.be32();
  in.be32();
  const std::uint32_t dir_data = in.be32();
  in.be32();
  for (std::uint32_t i = 0; i < dir_count; ++i) {
    dirs.push_back(in.key());
    in.at += dir_data;
  }
  EXPECT_FALSE(dirs.empty());
  EXPECT_EQ(dirs.at(0), ".");
  std::map<std::string, Member> members;
  for (std::size_t d = 0; d < dirs.size(); ++d) {
    if (d > 0) {
      // Strict case-folded order puts "." first among ordinary names; "-early" would sort before
      // it, because '-' is below '.'.
      EXPECT_LT(folded(dirs[d - 1]), folded(dirs[d]));
    }
    const std::uint32_t count = in.be32();
    in.be32();
    EXPECT_EQ(in.be32(), 16u);
    in.be32();
    std::string previous;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string name = in.key();
      // previous starts empty, so the first name only has to be non-empty; after that, names must
      // rise strictly and be stored upper-case.
      EXPECT_LT(folded(previous), folded(name));
      EXPECT_EQ(name, [&] {
        std::string up = name;
        for (char& c : up)
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return up;
      }());
      previous = name;
      // A braced initialiser evaluates its elements left to right, so the four be32 calls read
      // flags, offset, size and packed in file order.
      Member m{in.be32(), in.be32(), in.be32(), in.be32()};
      members[d == 0 ? name : dirs[d] + "\\" + name] = m;
    }
  }
  return members;
}

Bytes span_of(const std::string& bytes, std::size_t at, std::size_t n) {
  // Comparing n with the bytes that remain, rather than computing at + n, cannot overflow.
  if (at > bytes.size() || n > bytes.size() - at)
    throw std::runtime_error("data past the end");
  return Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
}

std::string read_member(const std::string& bytes, const Member& m) {
  Bytes out;
  if (m.flags == 0x20) {
    out = span_of(bytes, m.offset, m.size);
  } else if (m.flags == 0x10) {
    out = test_support::reference_lzss_decode(span_of(bytes, m.offset, m.packed), m.size);
  } else if (m.flags == 0x40) {
    // Each chunk has a two-byte big-endian header: the low 15 bits give its length, and a set top
    // bit means raw bytes. Every chunk unpacks to 16384 bytes except the last, which holds the
    // rest: a 100000-byte member takes six full chunks and one of 1696 bytes. An empty member
    // reads no chunk at all.
    std::size_t at = m.offset;
    while (out.size() < m.size) {
      const Bytes header = span_of(bytes, at, 2);
      const unsigned h = header[0] << 8 | header[1];
      at += 2;
      const Bytes chunk = span_of(bytes, at, h & 0x7FFF);
      at += chunk.size();
      const Bytes part = (h & 0x8000) ? chunk : test_support::reference_lzss_decode(chunk, 16384);
      EXPECT_EQ(part.size(), std::min<std::size_t>(16384, m.size - out.size()));
      out.insert(out.end(), part.begin(), part.end());
    }
  } else {
    ADD_FAILURE() << "unknown flags " << m.flags;
  }
  return std::string(out.begin(), out.end());
}

// ---- fixture ----

class DatpackTest : public ::testing::Test {
protected:
  DatpackTest() {
    // mkdtemp replaces the XXXXXX in place, so each test gets a fresh directory, which the
    // destructor removes.
    std::string pattern = (fs::temp_directory_path() / "datpack-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp");
    root = pattern;
  }
  ~DatpackTest() override { fs::remove_all(root); }

  ToolRun datpack(const std::string& args) const {
    // The tool runs through the shell with its output sent to files under root, which are then
    // read back; the arguments go into the command unquoted.
    const std::string command = std::string(DISC_BIN_DIR) + "/datpack " + args + " >" +
                                (root / "out").string() + " 2>" + (root / "err").string();
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(root / "out"), slurp(root / "err")};
  }

  // A tree with members of all three types under --chunk-over=65536:
  // relative host path -> contents.
  std::map<std::string, std::string> make_tree() const {
    // A fixed seed makes the tree the same on every run. The repetitive text compresses well, the
    // 3000 random bytes are listed as stored, and the movie passes 65536 bytes, so it is chunked.
    // The empty file, the mixed-case name and the exactly 16384-byte file cover edge cases.
    std::mt19937 rng(3);
    std::string text;
    while (text.size() < 40000)
      text += "Dusk Fen setup line " + std::to_string(rng() % 300) + "\r\n";
    std::string noise(3000, '\0');
    for (char& c : noise)
      c = static_cast<char>(rng());
    std::string movie;
    while (movie.size() < 100000)
      movie += std::string(rng() % 40, static_cast<char>('a' + rng() % 4)) + noise.substr(rng() % 2000, 20);
    std::map<std::string, std::string> tree = {
        {"readme.txt", text},
        {"art/logo.pcx", noise},
        {"art/sub/movie.bin", movie},
        {"Empty.txt", ""},
        {"MiXed.Dat", "mixed case name"},
        {"art/sub/exact.bin", std::string(16384, 'e')},
    };
    for (const auto& [path, bytes] : tree)
      spit(root / "src" / path, bytes);
    // emptydir holds no files but is still counted: ".", ART, ART\SUB and EMPTYDIR make the 4
    // directories reported by list.
    fs::create_directories(root / "src" / "emptydir");
    return tree;
  }

  static std::string key_of(std::string path) {
    // "art/sub/movie.bin" becomes "ART\SUB\MOVIE.BIN", the key form used in the index.
    for (char& c : path)
      c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return path;
  }

  fs::path root;
};

TEST_F(DatpackTest, PacksListsTestsAndExtractsATree) {
  const auto tree = make_tree();
  const std::string archive = (root / "install.dat").string();
  ASSERT_EQ(datpack("pack --chunk-over=65536 " + (root / "src").string() + " " + archive).status, 0);

  const ToolRun list = datpack("list " + archive);
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* line : {"README.TXT", "ART\\LOGO.PCX", "ART\\SUB\\MOVIE.BIN", "EMPTY.TXT"})
    EXPECT_NE(list.out.find(line), std::string::npos) << line;
  EXPECT_NE(list.out.find("ART\\SUB\\MOVIE.BIN                        chunked      100"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("ART\\LOGO.PCX                             stored         3000       3000"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("README.TXT                               lzss"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("6 members in 4 directories"), std::string::npos) << list.out;

  const ToolRun test = datpack("test " + archive);
  EXPECT_EQ(test.status, 0) << test.err;
  EXPECT_NE(test.out.find("6 members OK"), std::string::npos);

  // With --lower, names are written in lower case; without it, they keep the index's upper case.
  // Both trees must match the source byte for byte.
  ASSERT_EQ(datpack("extract --lower " + archive + " " + (root / "lower").string()).status, 0);
  ASSERT_EQ(datpack("extract " + archive + " " + (root / "upper").string()).status, 0);
  for (const auto& [path, bytes] : tree) {
    std::string lower = path;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(slurp(root / "lower" / lower), bytes) << path;
    std::string upper = key_of(path);
    std::replace(upper.begin(), upper.end(), '\\', '/');
    EXPECT_EQ(slurp(root / "upper" / upper), bytes) << path;
  }
  EXPECT_TRUE(fs::is_directory(root / "lower" / "emptydir"));
}

TEST_F(DatpackTest, AnIndependentReaderReadsEveryTypeBack) {
  const auto tree = make_tree();
  // Each run names the types it expects for some members. With --chunk-over the tool picks a type
  // per member, and each --type option forces one type on every member, even the incompressible
  // noise and the empty file.
  const std::vector<std::pair<std::string, std::map<std::string, std::uint32_t>>> runs = {
      {"--chunk-over=65536", {{"README.TXT", 0x10}, {"ART\\LOGO.PCX", 0x20}, {"ART\\SUB\\MOVIE.BIN", 0x40}}},
      {"--type=lzss", {{"ART\\LOGO.PCX", 0x10}, {"ART\\SUB\\MOVIE.BIN", 0x10}}},
      {"--type=stored", {{"README.TXT", 0x20}, {"ART\\SUB\\MOVIE.BIN", 0x20}}},
      {"--type=chunked", {{"README.TXT", 0x40}, {"ART\\SUB\\EXACT.BIN", 0x40}, {"EMPTY.TXT", 0x40}}},
  };
  for (const auto& [options, types] : runs) {
    const fs::path archive = root / "a.dat";
    ASSERT_EQ(datpack("pack " + options + " " + (root / "src").string() + " " + archive.string()).status, 0);
    const std::string bytes = slurp(archive);
    const auto members = read_index(bytes);
    EXPECT_EQ(members.size(), tree.size()) << options;
    for (const auto& [path, contents] : tree) {
      const auto found = members.find(key_of(path));
      ASSERT_NE(found, members.end()) << options << " " << path;
      EXPECT_EQ(read_member(bytes, found->second), contents) << options << " " << path;
    }
    for (const auto& [key, type] : types)
      EXPECT_EQ(members.at(key).flags, type) << options << " " << key;
  }
}

TEST_F(DatpackTest, DamagedOrMissingInputFails) {
  make_tree();
  const std::string archive = (root / "a.dat").string();
  ASSERT_EQ(datpack("pack --chunk-over=65536 " + (root / "src").string() + " " + archive).status, 0);
  const std::string good = slurp(archive);

  // Cutting 5000 bytes from the end removes member data but leaves the index intact, so test
  // reports damaged members.
  spit(root / "cut.dat", good.substr(0, good.size() - 5000));
  ToolRun run = datpack("test " + (root / "cut.dat").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("past the end of the file"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("members damaged"), std::string::npos) << run.err;

  std::string bad_count = good;
  // Byte 0 is the top byte of the big-endian directory count, so 0x7F makes the count enormous and
  // reading the index fails.
  bad_count[0] = '\x7F';
  spit(root / "count.dat", bad_count);
  for (const char* command : {"test", "list"}) {
    run = datpack(std::string(command) + " " + (root / "count.dat").string());
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find("directory index"), std::string::npos) << run.err;
  }

  run = datpack("test " + (root / "missing.dat").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot open"), std::string::npos);
  run = datpack("pack " + (root / "nosuchdir").string() + " " + (root / "x.dat").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(root / "x.dat"));
  // Usage errors (no command, an unknown command, an unknown type, a missing argument) exit with
  // 2; failures on real input exit with 1.
  EXPECT_EQ(datpack("").status, 2);
  EXPECT_EQ(datpack("frobnicate").status, 2);
  EXPECT_EQ(datpack("pack --type=zip a b").status, 2);
  EXPECT_EQ(datpack("list").status, 2);
}

TEST_F(DatpackTest, RefusesNamesTheIndexCannotHold) {
  // Keys are stored upper-case, so a.txt and A.TXT collide. The third directory path is 100 + 1 +
  // 100 + 1 + 60 = 262 characters: too long for a one-byte length in the last case, while in the
  // other it is the full member path that passes the reader's limit.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"a.txt", "A.TXT"}, "differ only in letter case"},
      {{"-early/x"}, "does not sort first"},
      {{std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c')},
       "longer than the reader accepts"},
      {{std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c') + "/x"},
       "longer than 255"},
  };
  for (const auto& [files, message] : cases) {
    fs::remove_all(root / "src");
    for (const std::string& f : files)
      spit(root / "src" / f, "x");
    const ToolRun run = datpack("pack " + (root / "src").string() + " " + (root / "n.dat").string());
    EXPECT_EQ(run.status, 1) << message;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

TEST_F(DatpackTest, ExtractKeepsEveryFileInsideTheTarget) {
  // An index naming a directory "..": hand-made, datpack never writes one.
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // The header declares two directories, "." and "..", with no extra bytes after each key.
  std::string image = be32(2) + be32(2) + be32(0) + be32(0) + "\x01." + "\x02..";
  image += be32(0) + be32(0) + be32(16) + be32(0); // the root: no members
  // The header and keys take 16 + 2 + 3 = 21 bytes and the root block 16, making 37. Adding the
  // ".." block header (16), the key (5) and the entry words (16) gives 74, where the four data
  // bytes start.
  const auto data_at = static_cast<std::uint32_t>(image.size() + 16 + 5 + 16);
  image += be32(1) + be32(1) + be32(16) + be32(0) + "\x04" + "EVIL" + be32(0x20) + be32(data_at) + be32(4) +
           be32(4);
  image += "evil";
  spit(root / "evil.dat", image);
  const ToolRun run = datpack("extract " + (root / "evil.dat").string() + " " + (root / "target").string());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("unsafe"), std::string::npos) << run.err;
  // Extraction must stop with status 1 and write nothing above the target, so no EVIL appears
  // directly under root.
  EXPECT_FALSE(fs::exists(root / "EVIL"));
}

} // namespace
