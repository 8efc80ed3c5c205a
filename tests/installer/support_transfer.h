// Helpers for the tests of the destination, transfer, uninstall log,
// registry and shortcut steps: a disc with a settings file and list files,
// a front end that counts input passes and records the progress bar, and
// readers for what the installation left on the host.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "installer/support_disc.h"

namespace test_support {

// The [Strings] texts the tests look for, as "Key=Text" lines; each format
// shows its key so that a message names what went wrong.
extern const char* const TRANSFER_STRINGS;

// The host path of a Windows path on C: ("C:\GAMES\X" -> <prefix>/drive_c/GAMES/X).
std::string host_c(const std::string& prefix, const std::string& win_path);

// The lines of a text file written in text mode: every line must end in
// CR LF (a test failure otherwise); the CR LF pairs are removed.
std::vector<std::string> crlf_lines(const std::string& host_path);
// The entries of an uninstall log: the lines between "-- Log Begin --" and
// "-- Log End--" (a test failure when either is missing).
std::vector<std::string> log_entries(const std::string& host_path);

// Every file and directory under a host directory: relative path ->
// contents, or "<dir>" for a directory.
std::map<std::string, std::string> host_tree(const std::string& root);

// A front end over the console one that counts the input passes, answers
// the cancel question as told and records the progress ranges.
struct TransferProbe {
  int polls = 0;
  int polls_with_cursor_hidden = 0;
  int escape_at = -1; // the pass (1 = first) that returns Escape; -1 never
  bool answer_yes = true;
  int questions = 0;
  bool progress_fails = false;
  std::vector<std::pair<double, double>> ranges;
  std::vector<std::string> shown; // "x,y text" of every message
};
extern TransferProbe probe;
// Installs the probing front end with a fresh probe.
void install_probe();

// Messages the console front end showed, without the "message: " prefix.
std::vector<std::string> messages();

// The settings file of a disc with one install type "Full" whose list is
// LISTS\FULL.LST, plus `extra` lines (whole sections).
std::string transfer_settings(const std::string& extra = {});

class TransferTest : public DiscTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // Writes the source files on the disc, packs the settings (with `extra`)
  // and the list into the archive, reads the install types, and sets the
  // destination with an open log.
  void prepare(const std::string& list, const std::map<std::string, std::string>& sources,
               const std::string& destination = "C:\\GAMES\\X", const std::string& extra = {},
               std::map<std::string, std::string> more_members = {});
  std::string host(const std::string& win_path) const { return host_c(prefix(), win_path); }
};

} // namespace test_support
