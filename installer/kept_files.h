// Files that an installation is about to overwrite are moved aside first
// (into a free name "~QVKnnnn.TMP" in the same directory), so that a
// cancelled installation can put them back; a completed one deletes what
// it kept. The uninstall log's format has no room for this, so the record
// lives here for the run.
#pragma once

#include <string_view>

#include "os/file.h"

// Forgets every record (a new transfer starts). Files kept aside stay
// where they are.
void kept_files_reset();

// Before `target` is created: a file already there that this installation
// did not write is moved aside. 1 when the target may be written (nothing
// was there, it was kept aside, or it is this installation's own file); 0
// when an existing file could not be moved aside and must not be
// overwritten, or the path cannot be named.
int kept_files_prepare(std::string_view target);
// The same, also telling whether anything (a file or a directory) was at
// `target` before: the caller's one look at the target.
int kept_files_prepare(std::string_view target, bool& existed);

// kept_files_prepare, then `target` opened for writing in binary mode: the
// copy of one file. A new file is made at once (exclusively: nothing there
// needs keeping, and the name is looked up once). nullptr when the target
// cannot be prepared or opened; the last error says why.
os::File* kept_files_create(std::string_view target, bool& existed);

// The target was not written after all: what was kept for it goes back at
// once. 1 when nothing was kept or it went back.
int kept_files_restore(std::string_view target);

// Puts every kept file back; a target that is still occupied keeps its
// kept copy aside. Returns the number that could not go back.
int kept_files_restore_all();

// The installation completed: deletes every kept file and the records.
void kept_files_discard_all();

// Files currently kept aside.
int kept_files_count();
