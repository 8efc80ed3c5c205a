/*
 * Reads the install types named in the settings. For each type, its section's List names a list
 * file in the archive whose size line gives the type's size, and FullName is formatted with that
 * size for the panel. load_install_types clears the whole table before filling it, and
 * install_type_current reads from it.
 */
#include "installer/install_types.h"

#include <string>

#include "foundation/archive.h"
#include "foundation/debug.h"
#include "installer/front_end.h"
#include "installer/list_file.h"
#include "installer/macros.h"
#include "installer/settings.h"
#include "installer/text_format.h"

std::array<InstallType, INSTALL_TYPE_SLOTS> install_types{};
int install_type_count = 0;
int current_type = 0;

namespace {

// The size the list file declares: its last "s=" line, or 0.
std::int32_t declared_size(ArchiveFile* list, const char* list_name) {
  std::int32_t size = 0;
  std::string text;
  for (ListRead read = list_read_line(list, text); read != ListRead::end; read = list_read_line(list, text)) {
    if (read == ListRead::too_long) {
      install_message("A line of %s is longer than %zu characters and was skipped.", list_name,
                      LIST_LINE_MAX);
      continue;
    }
    const ListLine line = parse_list_line(text);
    if (line.kind == ListLineKind::size) {
      // A later size line replaces an earlier one, so the last one wins.
      size = line.size;
    }
  }
  return size;
}

void read_type(InstallType& type) {
  const char* list_value = settings_text(type.key, "List");
  // Each early return leaves size 0 and full_name empty.
  if (list_value == nullptr) {
    return;
  }
  std::array<char, MACRO_BUFFER_SIZE> list_name{};
  if (!expand_os_macro(list_name, list_value)) {
    return;
  }
  ArchiveFile* list = afile_open(list_name.data(), "rt");
  if (list == nullptr) {
    install_message("Could not find %s in database file.", list_name.data());
    return;
  }
  type.size = declared_size(list, list_name.data());
  afile_close(list);
  dbg_print("Total size of '%s' is %d bytes.\n", type.key, static_cast<int>(type.size));

  // The size is shown in millions of bytes with the slack added: 10,000,000 bytes gives 10,000,000
  // × 1.13 × 0.000001 = 11.3.
  if (const char* full_name = settings_text(type.key, "FullName")) {
    // FullName is data: it is used as a format only when it takes exactly
    // the one number it is given.
    format_checked(type.full_name, "f", full_name, type.size * INSTALL_SIZE_SLACK * 0.000001);
  }
}

} // namespace

int load_install_types() {
  dbg_print("Determining file sizes and names...\n");
  // All state is cleared first, so a failed load leaves no types and current_type 0.
  install_types = {};
  install_type_count = 0;
  current_type = 0;
  int count = 0;
  char** names = cfg_get_list(settings_config(), "Install", "InstallTypes", count);
  // Accepts 1 to INSTALL_TYPE_MAX names, which leaves the last slot unused. The name list is freed
  // on both paths.
  if (count < 1 || count > INSTALL_TYPE_MAX) {
    if (names != nullptr) {
      cfg_free_list(names, count);
    }
    install_message("No installation information found in script file!");
    return 0;
  }
  install_type_count = count;
  for (int i = 0; i < count; ++i) {
    InstallType& type = install_types[static_cast<std::size_t>(i)];
    copy_bounded(type.key, names[i]);
    read_type(type);
  }
  cfg_free_list(names, count);
  return 1;
}

const InstallType& install_type_current() {
  // Falls back to slot 0 for an out-of-range index.
  const bool chosen = current_type >= 0 && current_type < INSTALL_TYPE_SLOTS;
  return install_types[static_cast<std::size_t>(chosen ? current_type : 0)];
}
