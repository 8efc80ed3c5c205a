/*
 * Supporting code for the transfer tests. TRANSFER_STRINGS and transfer_settings build a settings
 * file with one install type "Full". install_probe copies the installed front end and replaces its
 * input, question, message and progress callbacks with lambdas that record into the global probe.
 * Because TransferTest::SetUp runs DiscTest::SetUp first, the probe wraps the recording console
 * front end and keeps its cursor functions. prepare puts a disc, install types, an open uninstall
 * log and a destination in place. The host readers check CR LF line ends and the log markers.
 */
#include "installer/support_transfer.h"

#include <filesystem>

#include "installer/drives.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/kept_files.h"
#include "installer/registry_entries.h"
#include "installer/state.h"
#include "installer/transfer.h"
#include "installer/uninstall_log.h"

namespace fs = std::filesystem;

namespace test_support {

// Each text names its key, and the % conversions are left for the installer to fill, so a shown
// message tells which string was used.
const char* const TRANSFER_STRINGS = "[Strings]\n"
                                     "DriveListEntry=%c: %lu MB free\n"
                                     "ErrNoDrivesFree=No drive has room\n"
                                     "ErrNoDrive=No such drive\n"
                                     "ErrFreeSpace=Drive %c is too small\n"
                                     "ErrProgress=No progress bar\n"
                                     "ErrFileList=No file list\n"
                                     "ErrCreateDir=ErrCreateDir %s\n"
                                     "ErrOpenWriteFile=ErrOpenWriteFile %s\n"
                                     "ErrWriteFile=ErrWriteFile %d %s\n"
                                     "ErrReadFile=ErrReadFile %s\n"
                                     "InstallCancelStr=Cancel the installation?\n"
                                     "ErrMovingUninst=ErrMovingUninst %s\n"
                                     "ErrFindUninstLog=ErrFindUninstLog %s\n"
                                     "ErrDeinstall=ErrDeinstall\n"
                                     "ErrUninstOpen=ErrUninstOpen\n"
                                     "ErrUninstWrite=ErrUninstWrite\n"
                                     "ErrCreateRegKey=ErrCreateRegKey %s\n";

TransferProbe probe;

// Drops the first two characters (the drive and colon) and turns backslashes into slashes:
// "C:\\GAMES\\X" becomes <prefix>/drive_c/GAMES/X.
std::string host_c(const std::string& prefix, const std::string& win_path) {
  std::string rest = win_path.substr(2);
  for (char& ch : rest) {
    if (ch == '\\') {
      ch = '/';
    }
  }
  return prefix + "/drive_c" + rest;
}

std::vector<std::string> crlf_lines(const std::string& host_path) {
  const std::string text = read_host_file(host_path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line without a line feed fails the test but is still returned.
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) {
      ADD_FAILURE() << "last line without a line feed: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, feed - start);
    // An empty line (a bare line feed) counts as lacking the CR.
    if (line.empty() || line.back() != '\r') {
      ADD_FAILURE() << "line without CR LF: " << line;
    } else {
      line.pop_back();
    }
    lines.push_back(line);
    start = feed + 1;
  }
  return lines;
}

std::vector<std::string> log_entries(const std::string& host_path) {
  const std::vector<std::string> lines = crlf_lines(host_path);
  std::vector<std::string> entries;
  bool inside = false;
  bool ended = false;
  for (const std::string& line : lines) {
    // Only lines between the markers are kept; lines outside any pair are dropped.
    if (line == "-- Log Begin --") {
      inside = true;
    } else if (line == "-- Log End--") {
      // Set only when an end marker closes an open log, so the result reflects the last end marker
      // seen.
      ended = inside;
      inside = false;
    } else if (inside) {
      entries.push_back(line);
    }
  }
  EXPECT_TRUE(ended) << "no complete log in " << host_path;
  return entries;
}

std::map<std::string, std::string> host_tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  // An error stops the walk without a failure; a root that cannot be read gives an empty map.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string relative = fs::relative(it->path(), root).string();
    tree[relative] = it->is_directory() ? "<dir>" : read_host_file(it->path().string());
  }
  return tree;
}

void install_probe() {
  probe = TransferProbe{};
  FrontEnd fe = front_end();
  // The count is raised before the comparison, so escape_at 1 means the first pass; the default -1
  // never matches.
  fe.input_poll = [] {
    ++probe.polls;
    // Asks the installed front end, whose cursor functions are the ones copied from the base front
    // end.
    probe.polls_with_cursor_hidden += front_end().cursor_is_hidden() ? 1 : 0;
    return probe.polls == probe.escape_at ? KEY_ESCAPE : -1;
  };
  fe.ask_yes_no = [](const BoxPlace& place, const char* question) {
    ++probe.questions;
    probe.shown.push_back(std::to_string(place.x) + "," + std::to_string(place.y) + " " + question);
    return probe.answer_yes;
  };
  fe.show_message = [](const BoxPlace& place, const char* text) {
    probe.shown.push_back(std::to_string(place.x) + "," + std::to_string(place.y) + " " + text);
  };
  // The image names are ignored; creation fails only when progress_fails is set.
  fe.progress_create = [](const char*, const char*) { return !probe.progress_fails; };
  fe.progress_set_range = [](double start, double end) { probe.ranges.emplace_back(start, end); };
  // Destruction is recorded as the pair (-1, -1) in ranges, so the sequence shows where the bar
  // went away.
  fe.progress_destroy = [] { probe.ranges.emplace_back(-1.0, -1.0); };
  front_end_install(fe);
}

std::vector<std::string> messages() {
  std::vector<std::string> shown;
  for (const std::string& entry : probe.shown) {
    const std::size_t blank = entry.find(' ');
    // Keeps only entries placed at 150,200 and strips that "x,y " prefix; entries at other places,
    // such as questions placed elsewhere, are left out.
    if (entry.starts_with("150,200 ")) {
      shown.push_back(entry.substr(blank + 1));
    }
  }
  return shown;
}

std::string transfer_settings(const std::string& extra) {
  return std::string("[Install]\nTitle=Duskfen\nInstallTypes=Full\n[Full]\nList=LISTS\\FULL.LST\nFullName="
                     "Full (%.1f MB)\n") +
         TRANSFER_STRINGS + extra;
}

void TransferTest::SetUp() {
  DiscTest::SetUp();
  // install_probe comes last because it copies whatever front end DiscTest::SetUp installed.
  kept_files_reset();
  reg_set_logger(nullptr);
  install_probe();
}

void TransferTest::TearDown() {
  // The log is closed only if a test left it open.
  if (ulog_is_open()) {
    ulog_close();
  }
  free_drive_lists();
  drive_set_free_probe(nullptr);
  reg_set_logger(nullptr);
  kept_files_reset();
  current_type = 0;
  DiscTest::TearDown();
}

void TransferTest::prepare(const std::string& list, const std::map<std::string, std::string>& sources,
                           const std::string& destination, const std::string& extra,
                           std::map<std::string, std::string> more_members) {
  for (const auto& [name, bytes] : sources) {
    std::string relative = name;
    for (char& ch : relative) {
      if (ch == '\\') {
        ch = '/';
      }
    }
    write_host_file(disc_dir() + "/" + relative, bytes);
  }
  // more_members is taken by value, so these two entries override any caller members with the same
  // names.
  more_members["SETUP.INI"] = transfer_settings(extra);
  more_members["LISTS\\FULL.LST"] = list;
  open_settings(more_members);
  ASSERT_EQ(load_install_types(), 1);
  installer.dest_dir = destination;
  ASSERT_EQ(ulog_open("Duskfen", destination.c_str()), 1);
  ASSERT_EQ(make_directory(destination), 1);
  probe.shown.clear(); // what reading the install types had to say
}

} // namespace test_support
