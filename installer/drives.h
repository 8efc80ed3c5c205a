// The drives offered for installation: C: to Z: with their free space,
// measured once at start-up, and for every install type the drives that
// have room for it (its declared size with INSTALL_SIZE_SLACK added), each
// with its [Strings] DriveListEntry text. choose_destination is the install
// panel's Next: it composes and checks the destination, opens the
// uninstall log and creates the directory.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int DRIVE_SLOTS = 26;
inline constexpr int FIRST_OFFERED_DRIVE = 3; // C:
inline constexpr int LAST_DRIVE = 26;         // Z:
// The display text of one drive entry has room for this many bytes.
inline constexpr std::size_t DRIVE_ENTRY_TEXT_SIZE = 100;

struct DriveSlot {
  std::array<char, 3> name; // "C:"
  std::uint32_t free_bytes;
};

// Free space of a drive (1 = A:, 3 = C:): free clusters x sectors per
// cluster x bytes per sector, capped at the largest 32-bit value rather than
// wrapped. `bytes` is set to 0 first. 1, or 0 when it cannot be read.
int drive_free_bytes(int drive_number, std::uint32_t& bytes);

// Where drive_free_bytes gets its answer: the machine's drives unless a
// caller (a test, a dry run) installs its own; null restores the machine.
using DriveFreeProbe = int (*)(int drive_number, std::uint32_t& bytes);
void drive_set_free_probe(DriveFreeProbe probe);

// Measures the drives and fills every install type's list. 1.
int build_drive_lists();
// Frees every type's display texts.
void free_drive_lists();

// The drives measured, in drive order.
int drive_table_count();
const DriveSlot& drive_table_slot(int index);

// A type's display texts and their count; null (count 0) when it has none.
const char* const* drive_list_for_type(int type, int& count);
// The letter of a type's entry, or '\0' when there is no such entry.
char drive_letter_for(int type, int entry);

// What the install panel shows when Next is pressed.
struct PanelChoice {
  int type_row = -1;          // the type list's selected row; -1 without a type list
  int drive_rows = 0;         // rows in the drive list
  int drive_row = 0;          // its selected row
  std::string_view edit_text; // the destination text typed
};

// Composes installer.dest_dir from the choice and checks it. On success
// opens the uninstall log with [Install] Title, makes the directory, sets
// installer.screen_result to SCREEN_GO_ON and returns 1; otherwise shows
// why (ErrNoDrivesFree, ErrNoDrive, ErrFreeSpace) and returns 0, leaving
// the panel as it is. A destination longer than INSTALLER_TEXT_MAX
// characters is refused with ErrNoDrive.
int choose_destination(const PanelChoice& choice);
