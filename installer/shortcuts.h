// Start-menu shortcuts: .lnk files in a folder under the user's Programs
// folder, for the game, its readme and its registration program. The
// folder (when this installation made it) and every shortcut go into the
// uninstall log.
#pragma once

#include <cstdint>
#include <span>

// Show flags of shortcut_create_link.
inline constexpr std::uint32_t SHORTCUT_SHOW_MAXIMIZED = 2;
inline constexpr std::uint32_t SHORTCUT_SHOW_MINIMIZED = 4;

// The user's Programs folder into `out`. 1, or 0 when it cannot be found
// or does not fit.
int get_programs_folder(std::span<char> out);

// Writes "<folder>\<title>.lnk" (the Programs folder when `folder` is null)
// pointing at `target`, started in `working_dir`, with the title as its
// description. With both show flags, maximised wins. 1 or 0.
int shortcut_create_link(const char* folder, const char* title, const char* target, const char* working_dir,
                         const char* icon_file, int icon_index, std::uint32_t show_flags);

// One shortcut from two [Shortcuts] keys: the program `program_key` under
// `directory`, titled `title_key`, in the Start-menu folder `folder_name`.
// 0, with no shortcut, when the program key is empty or the program does
// not exist.
int create_program_shortcut(const char* folder_name, const char* directory, const char* program_key,
                            const char* title_key);

// The three shortcuts of the installing screen, in order: the game, the
// readme, the registration program. Returns how many were made.
int create_start_menu_shortcuts();
