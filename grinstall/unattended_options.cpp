/*
 * Scans the words after the program path for options that begin with - or / and sets the help,
 * silent, type key and directory fields; other words are skipped. A help option ends the scan at
 * once. So does -dir=, which also takes every later word as part of the directory and sets how
 * many leading items installer_main receives.
 */
#include "grinstall/unattended_options.h"

#include <string_view>

namespace {

constexpr std::string_view TYPE_OPTION = "type=";
constexpr std::string_view DIR_OPTION = "dir=";

} // namespace

UnattendedOptions unattended_options_parse(const std::vector<std::string>& args) {
  UnattendedOptions options;
  // By default the whole list goes to installer_main.
  options.installer_arg_count = args.size();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Words such as "C:\x" or an empty one are not options and are skipped.
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) {
      continue;
    }
    const std::string_view name = arg.substr(1);
    // Any name starting with h or ? counts, such as "-help", "-hx" and "/?". The scan stops, so a
    // -silent after it is never read.
    if (name.starts_with('h') || name.starts_with('?')) {
      options.help = true;
      break;
    }
    // An exact, case-sensitive match: "-SILENT" and "-silentx" do nothing.
    if (name == "silent") {
      options.silent = true;
    } else if (name.starts_with(TYPE_OPTION)) {
      // A later -type= replaces an earlier one. An empty key, as from "-type=", selects the first
      // type.
      options.type_key = name.substr(TYPE_OPTION.size());
    } else if (name.starts_with(DIR_OPTION)) {
      // The argument list has lost the blanks inside the directory: the
      // words that follow are put back together with one blank each.
      std::string dir(name.substr(DIR_OPTION.size()));
      // {prog, "-dir=\GAMES\DUSK", "FEN", "X"} gives "\GAMES\DUSK FEN X". With a bare "-dir=" the
      // first word gets no leading blank, because dir is still empty at that point.
      for (std::size_t rest = i + 1; rest < args.size(); ++rest) {
        if (!dir.empty()) {
          dir += ' ';
        }
        dir += args[rest];
      }
      options.dir = std::move(dir);
      // The -dir= word and everything after it are cut from the installer's list; the words before
      // it remain.
      options.installer_arg_count = i;
      break;
    }
  }
  return options;
}

const char* unattended_help_text() {
  return "Usage: grinstall.exe [-c=SETTINGS] [-d=ARCHIVE] [-silent [-type=KEY] [-dir=DIRECTORY]]\n"
         "       grinstall.exe [-c=SETTINGS] [-d=ARCHIVE] [-window [-scale=N] | -script=FILE [-idle=MS]]\n"
         "  -c=NAME     read the settings file NAME out of the archive (default setup.ini)\n"
         "  -d=NAME     open the archive NAME beside the program (default install.dat)\n"
         "  -h, -?      show this text and the installer's usage message; install nothing\n"
         "  -silent     install without screens: messages and the progress bar go to\n"
         "              standard error\n"
         "  -type=KEY   install the type whose key is KEY (default: the first type)\n"
         "  -dir=TEXT   the destination as typed into the installer's directory box: a\n"
         "              directory such as \\GAMES\\DUSKFEN goes onto the first drive with\n"
         "              room for the type, a path with a drive letter (C:\\GAMES) is used\n"
         "              as it stands (default: the disc's DefaultDirectory).\n"
         "              The directory is the rest of the command line, so -dir= comes\n"
         "              last; blanks between its words are kept as one blank each.\n"
         "  -window     the installer's screens in a window instead of the full screen;\n"
         "              -scale=N enlarges it N times\n"
         "  -script=FILE  play the input of FILE on a display in memory (no window);\n"
         "              its \"shot NAME\" lines save the screen as PNG pictures\n"
         "Options begin with - or /; their letters are case-sensitive; others are ignored.\n"
         "An interrupt (Ctrl+C, SIGINT or SIGTERM) while the files are copied cancels the\n"
         "installation and removes what it installed.\n"
         "Exit status: 0 installed, 1 refused or failed, 2 cancelled.\n";
}
