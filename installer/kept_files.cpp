/*
 * Lets the installer overwrite files while keeping the originals. Before a target is first
 * written, an existing file there is renamed to a free temporary name in the same directory. The
 * set of written targets stops a second write from setting aside the installer's own copy.
 * Afterwards, kept_files_restore, kept_files_restore_all and kept_files_discard_all either move
 * the originals back or delete them, working from the written set and the kept list they share.
 */
#include "installer/kept_files.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/debug.h"
#include "installer/text_format.h"
#include "os/ascii.h"
#include "os/file.h"
#include "os/path.h"

namespace {

struct KeptFile {
  std::string target; // full path, as path_full gives it
  std::string aside;  // empty once it went back or was discarded
};

// Targets this installation wrote (full paths, in lower case: names match
// ignoring case) and the files it kept. An installation writes thousands of
// files and asks about each one, so the targets are a hash set.
std::unordered_set<std::string> written;
std::vector<KeptFile> kept;

bool same_path(std::string_view a, std::string_view b) {
  return os::ascii_equal_ignoring_case(a, b);
}

// The key is the full path in lower case, so the hash set matches names ignoring ASCII case, as
// same_path does.
std::string written_key(std::string_view full) {
  std::string key(full);
  for (char& c : key) {
    c = os::ascii_lower(c);
  }
  return key;
}

KeptFile* find_kept(std::string_view full) {
  for (KeptFile& entry : kept) {
    // Entries already put back or discarded have an empty aside and are skipped.
    if (!entry.aside.empty() && same_path(entry.target, full)) {
      return &entry;
    }
  }
  return nullptr;
}

bool was_written(std::string_view full) {
  return written.contains(written_key(full));
}

// A name in the target's directory that nothing uses yet.
std::optional<std::string> free_aside_name(std::string_view full) {
  // The directory is taken up to the last backslash; a path without one gets no aside name.
  const std::size_t slash = full.rfind('\\');
  if (slash == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view directory = full.substr(0, slash + 1);
  // Tries ~QVK0000.TMP up to ~QVK9999.TMP, and gives up once a candidate reaches os::MAX_PATH_LEN.
  for (int number = 0; number < 10000; ++number) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "~QVK%04d.TMP", number);
    std::string candidate(directory);
    candidate += name.data();
    if (candidate.size() >= os::MAX_PATH_LEN) {
      return std::nullopt;
    }
    if (!os::path_exists(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

bool put_back(KeptFile& entry) {
  // The original goes back only when nothing now has the target's name. On success, clearing aside
  // marks the entry as done.
  if (os::path_exists(entry.target) || os::file_rename(entry.aside, entry.target) != 0) {
    return false;
  }
  dbg_print("Restored %s\n", entry.target.c_str());
  entry.aside.clear();
  return true;
}

} // namespace

void kept_files_reset() {
  written.clear();
  kept.clear();
}

int kept_files_prepare(std::string_view target) {
  bool existed = false;
  return kept_files_prepare(target, existed);
}

int kept_files_prepare(std::string_view target, bool& existed) {
  existed = false;
  const std::optional<std::string> full = os::path_full(target);
  if (!full) {
    return 0;
  }
  const os::PathKind kind = os::path_kind(*full);
  existed = kind != os::PathKind::missing;
  // A target that was already written returns 1 without being set aside again, so the kept file
  // stays the user's original and not the installer's copy.
  if (was_written(*full)) {
    return 1;
  }
  // Only a plain file is renamed aside; a directory or a missing path is just recorded as written.
  if (kind == os::PathKind::file) {
    const std::optional<std::string> aside = free_aside_name(*full);
    if (!aside || os::file_rename(*full, *aside) != 0) {
      return 0;
    }
    dbg_print("Kept %s aside as %s\n", full->c_str(), aside->c_str());
    kept.push_back(KeptFile{*full, *aside});
  }
  written.insert(written_key(*full));
  return 1;
}

os::File* kept_files_create(std::string_view target, bool& existed) {
  existed = false;
  const std::optional<std::string> full = os::path_full(target);
  if (!full) {
    return nullptr;
  }
  if (!was_written(*full)) {
    // The exclusive create succeeds only when nothing exists at the target, which avoids the
    // rename. If it fails, prepare sets any existing file aside and the target is opened for
    // overwriting.
    if (os::File* made = os::file_open(*full, "wbx")) {
      written.insert(written_key(*full));
      return made;
    }
  }
  if (!kept_files_prepare(*full, existed)) {
    return nullptr;
  }
  return os::file_open(*full, "wb");
}

int kept_files_restore(std::string_view target) {
  const std::optional<std::string> full = os::path_full(target);
  if (!full) {
    return 1;
  }
  // The target is forgotten even when no original was kept or putting it back fails.
  written.erase(written_key(*full));
  KeptFile* entry = find_kept(*full);
  return entry == nullptr || put_back(*entry) ? 1 : 0;
}

int kept_files_restore_all() {
  int failures = 0;
  for (KeptFile& entry : kept) {
    if (!entry.aside.empty() && !put_back(entry)) {
      ++failures;
    }
  }
  return failures;
}

void kept_files_discard_all() {
  for (KeptFile& entry : kept) {
    if (!entry.aside.empty()) {
      os::file_delete(entry.aside);
    }
  }
  kept_files_reset();
}

int kept_files_count() {
  int count = 0;
  for (const KeptFile& entry : kept) {
    count += entry.aside.empty() ? 0 : 1;
  }
  return count;
}
