// datpack: the disc publisher's archive tool. Packs a directory tree into a
// database file and lists, verifies or extracts one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "os/ascii.h"
#include "tools/packing/archive_reader.h"
#include "tools/packing/archive_writer.h"
#include "tools/packing/progress.h"
#include "tools/packing/source_tree.h"

namespace fs = std::filesystem;

namespace {

// Exit status for a run that fails after its arguments were accepted. kExitUsage (2) marks bad
// arguments, so the two cases give different exit codes.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: datpack pack [--type=auto|lzss|stored|chunked] [--chunk-over=BYTES] SRC_DIR ARCHIVE\n"
    "       datpack list ARCHIVE\n"
    "       datpack test ARCHIVE\n"
    "       datpack extract [--lower] ARCHIVE DIR\n";

// Prints the problem and then the whole usage text to standard error, and returns 2. The command
// handlers return its value straight to main.
int usage(const std::string& problem) {
  std::fprintf(stderr, "datpack: %s\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

// Prints a single line to standard error and returns 1, for errors found after the arguments were
// accepted.
int fail(const std::string& message) {
  std::fprintf(stderr, "datpack: %s\n", message.c_str());
  return kExitFailure;
}

// Holds the arguments after the command word, in command-line order. An argument longer than two
// characters that starts with "--" is an option; everything else is positional.
struct Args {
  std::vector<std::string> positional;
  std::vector<std::string> options;
};

// Starts at argv[2] because argv[1] is the command. A bare "--" or a single-dash "-x" counts as
// positional. For "extract --lower a.dat out", options is {"--lower"} and positional is {"a.dat",
// "out"}.
Args split_args(int argc, char** argv) {
  Args args;
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.size() > 2 && a.substr(0, 2) == "--")
      args.options.emplace_back(a);
    else
      args.positional.emplace_back(a);
  }
  return args;
}

// Reads the whole archive into image and parses its index into listing, returning false with error
// set on any failure. Callers keep image alive because archive_read_member later reads member data
// out of it.
bool load_archive(const std::string& path, std::vector<std::uint8_t>& image, ArchiveListing& listing,
                  std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // Reading to the end sets the end-of-file state as usual, so only bad() is taken as a read
  // error.
  image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  // archive_read_index reports success with an empty string. A message is prefixed with the
  // archive path.
  error = archive_read_index(image, listing);
  if (!error.empty()) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Options are checked before the positional count, so an unknown option is reported first. A later
// --type overrides an earlier one.
int run_pack(const Args& args) {
  PackOptions options;
  for (const std::string& option : args.options) {
    if (option == "--type=auto")
      options.force = PackType::automatic;
    else if (option == "--type=lzss")
      options.force = PackType::lzss;
    else if (option == "--type=stored")
      options.force = PackType::stored;
    else if (option == "--type=chunked")
      options.force = PackType::chunked;
    else if (option.starts_with("--chunk-over=")) {
      char* end = nullptr;
      // 13 is the length of "--chunk-over=".
      const std::string value = option.substr(13);
      const unsigned long long bytes = std::strtoull(value.c_str(), &end, 10);
      // strtoull turns an empty string into 0 with end at the terminator, hence the separate empty
      // test. Trailing text such as "4k" leaves end on 'k' and is refused.
      if (value.empty() || *end != '\0')
        return usage("not a number of bytes: " + option);
      options.chunk_threshold = bytes;
    } else
      return usage("unknown option " + option);
  }
  if (args.positional.size() != 2)
    return usage("pack needs SRC_DIR and ARCHIVE");
  PackPlan plan;
  // A scan error stops the run before archive_write is called.
  if (std::string error = source_tree_scan(args.positional[0], plan); !error.empty())
    return fail(error);
  std::error_code ec;
  // This is only tried when the archive path already exists. With the error_code overloads, a
  // failing comparison yields false instead of throwing.
  if (fs::exists(args.positional[1], ec) && fs::equivalent(args.positional[1], args.positional[0], ec))
    return fail("the archive cannot be the source directory");
  ProgressBar bar("packing");
  // archive_write reports progress as done and total counts plus the current item's name, and the
  // lambda forwards these to the bar.
  const std::string error = archive_write(
      args.positional[1], plan, options,
      [&](std::size_t done, std::size_t total, const std::string& item) { bar.update(done, total, item); });
  if (!error.empty())
    return fail(error);
  return 0;
}

int run_list(const Args& args) {
  if (!args.options.empty())
    return usage("unknown option " + args.options[0]);
  if (args.positional.size() != 1)
    return usage("list needs ARCHIVE");
  std::vector<std::uint8_t> image;
  ArchiveListing listing;
  std::string error;
  if (!load_archive(args.positional[0], image, listing, error))
    return fail(error);
  std::printf("%-40s %-8s %10s %10s\n", "name", "type", "size", "packed");
  for (const ListedMember& m : listing.members) {
    const std::uint32_t type = arc_storage_type(m.entry);
    // For stored members, the packed column repeats the size instead of showing entry.packed_size.
    const std::uint32_t packed = type == ARC_TYPE_STORED ? m.entry.size : m.entry.packed_size;
    std::printf("%-40s %-8s %10u %10u\n", m.path().c_str(), archive_type_name(type), m.entry.size, packed);
  }
  std::printf("%zu members in %zu directories\n", listing.members.size(), listing.directories.size());
  return 0;
}

int run_test(const Args& args) {
  if (!args.options.empty())
    return usage("unknown option " + args.options[0]);
  if (args.positional.size() != 1)
    return usage("test needs ARCHIVE");
  std::vector<std::uint8_t> image;
  ArchiveListing listing;
  std::string error;
  if (!load_archive(args.positional[0], image, listing, error))
    return fail(error);
  // Every member is decoded even after a failure, so all damaged members get reported. data is
  // reused as the output buffer for each one.
  std::size_t damaged = 0;
  std::vector<std::uint8_t> data;
  {
    ProgressBar bar("testing");
    for (std::size_t i = 0; i < listing.members.size(); ++i) {
      const ListedMember& m = listing.members[i];
      if (std::string problem = archive_read_member(image, m.entry, data); !problem.empty()) {
        std::fprintf(stderr, "datpack: %s: %s\n", m.path().c_str(), problem.c_str());
        ++damaged;
      }
      // The bar also advances for damaged members.
      bar.update(i + 1, listing.members.size(), m.path());
    }
  }
  if (damaged > 0)
    return fail(std::to_string(damaged) + " of " + std::to_string(listing.members.size()) +
                " members damaged");
  std::printf("%zu members OK\n", listing.members.size());
  return 0;
}

// A key component that is safe as a host file name under the target.
bool safe_component(const std::string& part) {
  // Rejects empty parts, "." and "..", and any part containing '/' or a NUL byte, so a part cannot
  // name a parent directory or hold a '/' separator.
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos &&
         part.find('\0') == std::string::npos;
}

// Splits an index key on backslashes and appends each part under root, lower-casing ASCII letters
// when asked. With lower set, Data\Maps\A.MAP gives root/data/maps/a.map. A doubled or trailing
// backslash makes an empty part, and the whole key is refused with false.
bool host_path_for(const fs::path& root, const std::string& key, bool lower, fs::path& out) {
  out = root;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = key.find('\\', start);
    // When no backslash is left, npos as the length takes the rest of the key.
    std::string part = key.substr(start, end == std::string::npos ? end : end - start);
    if (!safe_component(part))
      return false;
    if (lower) {
      for (char& c : part)
        c = os::ascii_lower(c);
    }
    out /= part;
    if (end == std::string::npos)
      return true;
    start = end + 1;
  }
}

// Creates the index's directories first, then writes each member. An unsafe name or a write
// failure stops the run at once, while a member that fails to decode is reported, skipped and
// counted.
int run_extract(const Args& args) {
  bool lower = false;
  for (const std::string& option : args.options) {
    if (option == "--lower")
      lower = true;
    else
      return usage("unknown option " + option);
  }
  if (args.positional.size() != 2)
    return usage("extract needs ARCHIVE and DIR");
  std::vector<std::uint8_t> image;
  ArchiveListing listing;
  std::string error;
  if (!load_archive(args.positional[0], image, listing, error))
    return fail(error);
  const fs::path root = args.positional[1];
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec)
    return fail("cannot create " + root.string() + ": " + ec.message());
  for (const std::string& dir : listing.directories) {
    // The root key names the target directory itself, which was created just above.
    if (dir == ARC_ROOT_KEY)
      continue;
    fs::path target;
    if (!host_path_for(root, dir, lower, target))
      return fail("unsafe directory name in the index: " + dir);
    fs::create_directories(target, ec);
    if (ec)
      return fail("cannot create " + target.string() + ": " + ec.message());
  }
  std::size_t damaged = 0;
  std::vector<std::uint8_t> data;
  ProgressBar bar("extracting");
  for (std::size_t i = 0; i < listing.members.size(); ++i) {
    const ListedMember& m = listing.members[i];
    fs::path target;
    if (!host_path_for(root, m.path(), lower, target))
      return fail("unsafe member name in the index: " + m.path());
    if (std::string problem = archive_read_member(image, m.entry, data); !problem.empty()) {
      std::fprintf(stderr, "datpack: %s: %s\n", m.path().c_str(), problem.c_str());
      ++damaged;
      continue;
    }
    // trunc replaces any file already at the target.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    // Tested after close, so a failure in either the write or the final flush ends the run.
    if (!out)
      return fail("cannot write " + target.string());
    bar.update(i + 1, listing.members.size(), m.path());
  }
  // Exits with status 1 when any member was skipped, even though all the others were written.
  if (damaged > 0)
    return fail(std::to_string(damaged) + " members damaged, not extracted");
  return 0;
}

} // namespace

// argv[1] is the command and split_args reads only what follows it. --help and -h are matched as
// commands, so anything after them is ignored.
int main(int argc, char** argv) {
  if (argc < 2)
    return usage("no command");
  const std::string_view command = argv[1];
  const Args args = split_args(argc, argv);
  if (command == "pack")
    return run_pack(args);
  if (command == "list")
    return run_list(args);
  if (command == "test")
    return run_test(args);
  if (command == "extract")
    return run_extract(args);
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return usage("unknown command '" + std::string(command) + "'");
}
