// The End programs of a disc, started by grinstall -silent after the
// installation: a program path that starts with a backslash names a
// folder of the source directory (the disc's own tools), wherever the disc
// sits on its drive; a drive-qualified path names the folder it spells.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support_install.h"

namespace {

using namespace install_test;

// The sample disc with its settings file's ConfigExe replaced, laid out in
// `cd`/`sub` (the disc's program copied, its other files linked) and a
// tools\cfg.exe that records its working directory and arguments.
class EndProgramDisc {
public:
  EndProgramDisc(const InstallMachine& machine, const std::string& sub, const std::string& config_exe)
      : cd_(machine.root() / "cd"), disc_(sub.empty() ? cd_ : cd_ / sub), record_(machine.root() / "record") {
    fs::create_directories(disc_ / "tools");
    for (const fs::directory_entry& entry : fs::directory_iterator(built_disc())) {
      const fs::path name = entry.path().filename();
      if (name == "grinstall.exe") {
        fs::copy_file(entry.path(), disc_ / name);
      } else if (name != "install.dat") {
        fs::create_symlink(entry.path(), disc_ / name);
      }
    }
    const fs::path stage = machine.root() / "stage";
    fs::copy(fs::path(DISC_BUILD_DIR) / "disc-stage", stage, fs::copy_options::recursive);
    std::string settings = read_file(stage / "setup.ini");
    const std::size_t at = settings.find("ConfigExe=");
    const std::size_t end = settings.find('\n', at);
    EXPECT_NE(at, std::string::npos);
    settings.replace(at, end - at, "ConfigExe=" + config_exe);
    std::ofstream(stage / "setup.ini", std::ios::binary) << settings;
    const std::string pack = std::string(DISC_BIN_DIR) + "/datpack pack '" + stage.string() + "' '" +
                             (disc_ / "install.dat").string() + "' >/dev/null";
    EXPECT_EQ(std::system(pack.c_str()), 0);

    const fs::path tool = disc_ / "tools" / "cfg.exe";
    std::ofstream(tool) << "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '"
                        << record_.string() << "'\n";
    fs::permissions(tool, fs::perms::owner_exec, fs::perm_options::add);

    const fs::path link = machine.prefix() / "dosdevices" / "d:";
    fs::remove(link);
    fs::create_directory_symlink(cd_, link);
  }

  const fs::path& disc() const { return disc_; }
  std::string recorded() const { return fs::exists(record_) ? read_file(record_) : "(not run)"; }

private:
  fs::path cd_;
  fs::path disc_;
  fs::path record_;
};

TEST(GrinstallEndPrograms, AProgramPathIsJoinedToTheSourceDirectoryUnlessItHasADrive) {
  const struct {
    const char* what;
    std::string sub;        // the disc's directory on drive D:
    std::string config_exe; // the [End] value
    std::string source_dir; // what %srcdir% gives
  } cases[] = {
      {"a leading backslash, disc at the drive root", "", "\\tools\\cfg.exe %srcdir%", "D:\\"},
      {"a leading backslash, disc in a directory", "SUB", "\\tools\\cfg.exe %srcdir%", "D:\\SUB"},
      {"relative, disc in a directory", "SUB", "tools\\cfg.exe %srcdir%", "D:\\SUB"},
      {"drive-qualified", "SUB", "D:\\SUB\\tools\\cfg.exe %srcdir%", "D:\\SUB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InstallMachine machine{built_disc()};
    const EndProgramDisc disc(machine, c.sub, c.config_exe);
    const RunResult result = machine.run(disc.disc() / "grinstall.exe", {"-silent", "-type=small"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(disc.recorded(), fs::canonical(disc.disc() / "tools").string() + "\n[" + c.source_dir + "]\n")
        << result.output;
  }
}

} // namespace
