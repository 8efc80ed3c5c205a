/*
 * Measures the free space of drives C: to Z: into a module-level table, then keeps a list for each
 * install type. Each list holds the drives whose free space covers that type's size times
 * INSTALL_SIZE_SLACK, with a tracked-heap display text and a letter for each entry.
 * build_drive_lists must run before the list accessors and choose_destination. It frees the
 * previous lists first, so calling it again rebuilds them. choose_destination maps the panel's
 * selected row back to a letter through those lists, checks the typed or composed path, and only
 * then writes installer.dest_dir. An installed probe replaces the machine for every measurement
 * here.
 */
#include "installer/drives.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "foundation/debug.h"
#include "foundation/track_memory.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_format.h"
#include "installer/transfer.h"
#include "installer/uninstall_log.h"
#include "os/ascii.h"
#include "os/drive.h"
#include "os/error.h"
#include "os/path_join.h"
#include "os/registry.h"

namespace {

constexpr const char* MODULE = "drives";

// texts[i] and letters[i] describe the same drive. texts are owned here and released by
// free_drive_lists.
struct TypeDrives {
  std::array<char*, DRIVE_SLOTS> texts{};
  std::array<char, DRIVE_SLOTS> letters{};
  int count = 0;
};

std::array<DriveSlot, DRIVE_SLOTS> drive_table{};
int drive_count = 0;
std::array<TypeDrives, INSTALL_TYPE_SLOTS> type_drives{};
DriveFreeProbe free_probe = nullptr;

int machine_free_bytes(int drive_number, std::uint32_t& bytes) {
  os::DiskFreeSpace space;
  if (!os::drive_free_space(drive_number, space)) {
    return 0;
  }
  // Computed in 64 bits, then capped: 2,000,000 clusters × 8 × 512 = 8,192,000,000, which is
  // reported as 4,294,967,295.
  const std::uint64_t product =
      std::uint64_t{space.free_clusters} * space.sectors_per_cluster * space.bytes_per_sector;
  bytes =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(product, std::numeric_limits<std::uint32_t>::max()));
  return 1;
}

bool has_room(std::uint32_t free_bytes, const InstallType& type) {
  // Done in double, so the scaled size cannot wrap an integer. Free space exactly equal to the
  // scaled size counts as room.
  return static_cast<double>(free_bytes) >= static_cast<double>(type.size) * INSTALL_SIZE_SLACK;
}

void refuse(const char* key) {
  install_message("%s", strings_get(key));
}

} // namespace

int drive_free_bytes(int drive_number, std::uint32_t& bytes) {
  bytes = 0;
  // A number outside 1..26 returns 0 without consulting the probe.
  if (drive_number < 1 || drive_number > LAST_DRIVE) {
    return 0;
  }
  const int result =
      free_probe != nullptr ? free_probe(drive_number, bytes) : machine_free_bytes(drive_number, bytes);
  // Any nonzero probe result becomes 1. On failure, bytes is zeroed even if the probe wrote to it.
  if (result == 0) {
    bytes = 0;
  }
  return result != 0 ? 1 : 0;
}

void drive_set_free_probe(DriveFreeProbe probe) {
  free_probe = probe;
}

int build_drive_lists() {
  // Freeing first keeps repeated calls from leaking texts. Resetting the count refills the table
  // from slot 0, but old slots past the new count are not cleared.
  free_drive_lists();
  drive_count = 0;
  for (int number = FIRST_OFFERED_DRIVE; number <= LAST_DRIVE; ++number) {
    std::uint32_t free_bytes = 0;
    // Unreadable drives and drives with zero free bytes are left out. At most 24 drives (C..Z) fit
    // in the 26 slots.
    if (drive_free_bytes(number, free_bytes) && free_bytes > 0) {
      DriveSlot& slot = drive_table[static_cast<std::size_t>(drive_count++)];
      // Drive number 3 gives 'A' + 2 = 'C', so the name is "C:".
      slot.name = {static_cast<char>('A' + number - 1), ':', '\0'};
      slot.free_bytes = free_bytes;
    }
  }
  for (int i = 0; i < drive_count; ++i) {
    const DriveSlot& slot = drive_table[static_cast<std::size_t>(i)];
    dbg_print("Drive %c has %lu bytes space free\n", slot.name[0],
              static_cast<unsigned long>(slot.free_bytes));
  }
  const char* entry_format = strings_get("DriveListEntry");
  // The clamp keeps an out-of-range type count from indexing past type_drives.
  const auto types = static_cast<std::size_t>(std::clamp(install_type_count, 0, INSTALL_TYPE_SLOTS));
  for (std::size_t t = 0; t < types; ++t) {
    TypeDrives& list = type_drives[t];
    for (int i = 0; i < drive_count; ++i) {
      const DriveSlot& slot = drive_table[static_cast<std::size_t>(i)];
      if (!has_room(slot.free_bytes, install_types[t])) {
        continue;
      }
      std::array<char, DRIVE_ENTRY_TEXT_SIZE> text{};
      format_checked(text, "il", entry_format, slot.name[0],
                     static_cast<unsigned long>(slot.free_bytes / 1000000U));
      const auto at = static_cast<std::size_t>(list.count++);
      list.texts[at] = track_strdup(text.data(), MODULE, __LINE__);
      list.letters[at] = slot.name[0];
    }
  }
  return 1;
}

void free_drive_lists() {
  for (TypeDrives& list : type_drives) {
    for (int i = 0; i < list.count; ++i) {
      track_free(list.texts[static_cast<std::size_t>(i)], MODULE, __LINE__);
    }
    // Resetting to null texts and a zero count makes a second free do nothing.
    list = TypeDrives{};
  }
}

int drive_table_count() {
  return drive_count;
}

const DriveSlot& drive_table_slot(int index) {
  // The index is clamped: -1 reads slot 0 and 30 reads slot 25. Slots at or past drive_table_count
  // may hold stale or zero values.
  return drive_table[static_cast<std::size_t>(std::clamp(index, 0, DRIVE_SLOTS - 1))];
}

const char* const* drive_list_for_type(int type, int& count) {
  count = 0;
  if (type < 0 || type >= INSTALL_TYPE_SLOTS) {
    return nullptr;
  }
  const TypeDrives& list = type_drives[static_cast<std::size_t>(type)];
  count = list.count;
  // The pointer refers to this module's array and stays valid until the next build or free.
  return list.count > 0 ? list.texts.data() : nullptr;
}

char drive_letter_for(int type, int entry) {
  if (type < 0 || type >= INSTALL_TYPE_SLOTS) {
    return '\0';
  }
  const TypeDrives& list = type_drives[static_cast<std::size_t>(type)];
  return entry >= 0 && entry < list.count ? list.letters[static_cast<std::size_t>(entry)] : '\0';
}

namespace {

// Whether a destination holds a character Windows refuses in file names:
// the control characters, < > " | ? *, and a colon anywhere but after the
// drive letter. Such a directory could not be created, and every file of
// the installation would fail after it.
bool has_forbidden_character(std::string_view dest) {
  constexpr std::string_view forbidden = "<>\"|?*";
  for (std::size_t i = 0; i < dest.size(); ++i) {
    const auto c = static_cast<unsigned char>(dest[i]);
    // A colon is accepted only at index 1, so "C:\a:b" is refused.
    if (c < 32 || forbidden.find(static_cast<char>(c)) != std::string_view::npos || (c == ':' && i != 1)) {
      return true;
    }
  }
  return false;
}

} // namespace

int choose_destination(const PanelChoice& choice) {
  // A row out of range, including -1 with no type list, falls back to type 0. current_type is set
  // even when the choice is then refused.
  current_type = choice.type_row >= 0 && choice.type_row < install_type_count ? choice.type_row : 0;
  const char chosen = choice.drive_rows > 0 && choice.drive_row < choice.drive_rows
                          ? drive_letter_for(current_type, choice.drive_row)
                          : '\0';
  if (chosen == '\0') {
    refuse("ErrNoDrivesFree");
    return 0;
  }

  const std::string_view text = choice.edit_text;
  std::string dest;
  // A second-character colon means a full path, so its own drive is measured: "d:\Games" gives 'D'
  // - 'A' + 1 = 4. The list's letter must still exist but is not used. Otherwise "Games" with D
  // chosen becomes path_join("D:", "Games").
  if (text.size() >= 2 && text[1] == ':') {
    dest = text;
    const char typed = text[0];
    const int number = os::ascii_upper(typed) - 'A' + 1;
    std::uint32_t free_bytes = 0;
    if (!drive_free_bytes(number, free_bytes)) {
      refuse("ErrNoDrive");
      return 0;
    }
    if (!has_room(free_bytes, install_types[static_cast<std::size_t>(current_type)])) {
      std::array<char, 1024> shown{};
      format_checked(shown, "i", strings_get("ErrFreeSpace"), typed);
      install_message("%s", shown.data());
      return 0;
    }
  } else {
    dest = os::path_join(std::string{chosen, ':'}, text);
  }
  // dest_dir holds at most INSTALLER_TEXT_MAX characters; a longer path is
  // refused rather than cut into another directory.
  if (dest.size() > INSTALLER_TEXT_MAX || has_forbidden_character(dest)) {
    refuse("ErrNoDrive");
    return 0;
  }

  // The registry entries come after the copy; when they could not be
  // written (Wine owns the prefix's registry while its server runs), the
  // installation is refused before anything is copied, not found out after.
  if (os::reg_check_writable() != os::Error::none) {
    install_message("%s", os::last_error_text().c_str());
    return 0;
  }

  // Installer state changes only after every check has passed. The uninstall log is opened before
  // the directory is made.
  installer.dest_dir = dest;
  ulog_open(settings_text("Install", "Title"), installer.dest_dir.c_str());
  make_directory(installer.dest_dir);
  dbg_print("Destination Path = '%s'\n", installer.dest_dir.c_str());
  installer.screen_result = SCREEN_GO_ON;
  return 1;
}
