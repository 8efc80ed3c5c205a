/*
 * Builds Start-menu shortcut files from [Shortcuts] settings. create_start_menu_shortcuts calls
 * create_program_shortcut for three key pairs under the destination directory. Each call joins the
 * program to that directory, makes the named folder under the Programs folder, and passes the
 * target to shortcut_create_link, which saves a shell link. The folder, when made here, and each
 * saved link are written to the uninstall log.
 */
#include "installer/shortcuts.h"

#include <array>
#include <string>

#include "foundation/debug.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_format.h"
#include "installer/uninstall_log.h"
#include "os/file.h"
#include "os/path.h"
#include "os/path_join.h"
#include "os/shell.h"
#include "os/shell_link.h"

namespace {

const char* shortcut_text(const char* key) {
  const char* text = settings_text("Shortcuts", key);
  // Absent keys read as empty text, so callers can test the first character without a null check.
  return text != nullptr ? text : "";
}

} // namespace

int get_programs_folder(std::span<char> out) {
  std::string folder;
  // Requiring the size to be below the buffer's size leaves room for the terminating NUL.
  if (out.empty() || os::shell_programs_folder(folder) != 0 || folder.size() >= out.size()) {
    return 0;
  }
  copy_bounded(out, folder);
  return 1;
}

int shortcut_create_link(const char* folder, const char* title, const char* target, const char* working_dir,
                         const char* icon_file, int icon_index, std::uint32_t show_flags) {
  if (title == nullptr || target == nullptr) {
    return 0;
  }
  std::array<char, os::MAX_PATH_LEN> programs{};
  if (folder == nullptr) {
    if (!get_programs_folder(programs)) {
      return 0;
    }
    folder = programs.data();
  }
  os::ShellLink link;
  link.description = title;
  link.target = target;
  if (icon_file != nullptr) {
    link.icon_path = icon_file;
    link.icon_index = icon_index;
  }
  if ((show_flags & SHORTCUT_SHOW_MINIMIZED) != 0) {
    link.show_command = 2; // SW_SHOWMINIMIZED
  }
  if ((show_flags & SHORTCUT_SHOW_MAXIMIZED) != 0) {
    link.show_command = os::LINK_SHOW_MAXIMIZED;
  }
  link.working_dir = working_dir != nullptr ? working_dir : "";

  std::string file_name = os::path_join(folder, title);
  file_name += ".lnk";
  // A name of MAX_PATH_LEN characters or more returns 0 before anything is written.
  if (file_name.size() >= os::MAX_PATH_LEN) {
    return 0;
  }
  return os::shell_link_save(link, file_name) == 0 ? 1 : 0;
}

int create_program_shortcut(const char* folder_name, const char* directory, const char* program_key,
                            const char* title_key) {
  const char* title = shortcut_text(title_key);
  const char* program = shortcut_text(program_key);
  // Without a program the target would be the directory itself.
  if (program[0] == '\0') {
    return 0;
  }
  const std::string target = os::path_join(directory != nullptr ? directory : "", program);

  std::array<char, os::MAX_PATH_LEN> programs{};
  if (!get_programs_folder(programs)) {
    return 0;
  }
  const std::string folder = os::path_join(programs.data(), folder_name != nullptr ? folder_name : "");
  // Only a folder that this call created is logged; one that already existed is not.
  if (os::dir_create(folder) == 0) {
    ulog_printf("MadeDir %s", folder.c_str());
  }

  dbg_print("Creating shortcut %s: %s\n", title, target.c_str());
  if (!os::path_exists(target)) {
    return 0;
  }
  // The working directory is the target's directory, so C:\GAME\game.exe gives C:\GAME; a target
  // without a backslash is used whole.
  const std::string working_dir = target.substr(0, target.rfind('\\'));
  if (!shortcut_create_link(folder.c_str(), title, target.c_str(), working_dir.c_str(), nullptr, 0, 0)) {
    return 0;
  }
  ulog_printf("MadeShortcut %s\\%s.lnk", folder.c_str(), title);
  return 1;
}

int create_start_menu_shortcuts() {
  const char* folder = shortcut_text("Folder");
  const char* destination = installer.dest_dir.c_str();
  int made = 0;
  made += create_program_shortcut(folder, destination, "ProductExe", "ProductTitle");
  made += create_program_shortcut(folder, destination, "ReadmeFile", "Readme");
  made += create_program_shortcut(folder, destination, "EregExe", "Ereg");
  // Each call returns 0 or 1, so the sum counts the shortcuts made, from 0 to 3.
  return made;
}
