// qvuninst -f<log> [-silent]
//
// The sample disc's uninstaller. The installer copies it into the Windows
// directory and registers "<windows>\qvuninst.exe -f<destination>\uninst.log"
// as the game's UninstallString. It checks the whole log first, asks the
// player (unless -silent), removes what the installation made and reports
// it on standard output and in a closing message.
//
// Exit status: 0 removed, 1 refused or something could not be removed,
// 2 the player declined.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "disc/qvuninst/uninstall.h"
#include "os/ascii.h"
#include "os/message_box.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_DECLINED = 2;
constexpr std::string_view CAPTION = "Uninstall";

struct Options {
  std::optional<std::string> log;
  bool silent = false;
};

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) {
      continue;
    }
    const std::string_view rest = arg.substr(1);
    if (os::ascii_equal_ignoring_case(rest, "silent")) {
      options.silent = true;
    } else if (os::ascii_lower(rest[0]) == 'f' && rest.size() > 1) {
      options.log = std::string(rest.substr(1));
    }
  }
  return options;
}

void tell(const Options& options, const std::string& text, std::uint32_t icon) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (!options.silent) {
    os::message_box(text, CAPTION, os::BOX_OK | icon);
  }
}

} // namespace

int main(int argc, char** argv) {
  const Options options = read_options(argc, argv);
  if (!options.log) {
    tell(options, "Usage: qvuninst -f<uninstall log> [-silent]", os::BOX_ICONERROR);
    return EXIT_FAILED;
  }
  std::string problem;
  const std::optional<UninstallPlan> plan = uninstall_plan(*options.log, problem);
  if (!plan) {
    tell(options,
         "The uninstall log " + *options.log + " cannot be used: " + problem + ".\nNothing was removed.",
         os::BOX_ICONERROR);
    return EXIT_FAILED;
  }
  if (!options.silent) {
    const std::string question = "Do you want to remove " + plan->program + " and all of its components?";
    if (os::message_box(question, CAPTION, os::BOX_YESNO | os::BOX_ICONQUESTION) != os::ANSWER_YES) {
      std::fprintf(stderr, "Nothing was removed.\n");
      return EXIT_DECLINED;
    }
  }

  const UninstallReport report = uninstall_run(*plan);
  for (const std::string& line : report.removed) {
    std::printf("Removed %s\n", line.c_str());
  }
  for (const std::string& line : report.kept) {
    std::printf("Kept %s\n", line.c_str());
  }
  for (const std::string& line : report.failed) {
    std::printf("Could not remove %s\n", line.c_str());
  }
  std::fflush(stdout);
  std::string summary = plan->program + ": " + std::to_string(report.removed.size()) + " items removed.";
  if (!report.kept.empty()) {
    summary +=
        "\n" + std::to_string(report.kept.size()) + " items were kept because they hold your own files.";
  }
  if (!report.failed.empty()) {
    summary += "\n" + std::to_string(report.failed.size()) + " items could not be removed.";
  }
  tell(options, summary, report.failed.empty() ? os::BOX_ICONINFORMATION : os::BOX_ICONWARNING);
  return report.failed.empty() ? EXIT_DONE : EXIT_FAILED;
}
