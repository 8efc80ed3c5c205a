// The registry of the prefix, in Wine's own files: HKEY_LOCAL_MACHINE in
// system.reg, HKEY_CURRENT_USER in user.reg ("WINE REGISTRY Version 2").
//
// Names and string values are ANSI text (os/code_page.h), as the Reg*A calls
// take them. Every call returns a Win32 error number (0 = success) as the Reg* calls
// do. Key and value names are matched without regard to ASCII case and keep
// the case they were created with. A change (a created key, a set value) is
// written back at once (inside a batch, at its end) and atomically
// (temporary file, flush, rename); every line of the file that the change
// does not touch is written back byte for byte. A file that cannot be
// parsed gives Error::registry_corrupt and is never rewritten. While a Wine
// server runs for the prefix it owns the registry and would overwrite our
// change when it exits, so writes are refused with Error::sharing_violation
// and a text that says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/error.h"

namespace os {

enum class Hive { local_machine, current_user };

// An open key: its hive and its path below the hive root ("" is the root),
// spelled as stored (in UTF-8, as the registry files' names are held).
struct RegKey {
  Hive hive = Hive::local_machine;
  std::string path;
};

inline RegKey reg_root(Hive hive) {
  return RegKey{hive, {}};
}

// RegOpenKeyEx: Error::file_not_found when the key does not exist.
Error reg_open_key(const RegKey& parent, std::string_view subkey, RegKey& out);
// RegCreateKeyEx: creates the key and any missing parents; `created` tells
// whether the key itself was new (REG_CREATED_NEW_KEY).
Error reg_create_key(const RegKey& parent, std::string_view subkey, RegKey& out, bool& created);
// RegQueryValueEx for REG_SZ and REG_EXPAND_SZ ("" names the default
// value). Error::file_not_found for a missing value, Error::invalid_parameter
// for a value of another type.
Error reg_query_string(const RegKey& key, std::string_view name, std::string& out);
// RegSetValueEx with REG_SZ.
Error reg_set_string(const RegKey& key, std::string_view name, std::string_view value);
// RegDeleteValue.
Error reg_delete_value(const RegKey& key, std::string_view name);
// RegDeleteKey: removes a key that has no subkeys, with all its values.
// Error::file_not_found when the key does not exist, Error::access_denied
// when it still has subkeys (as Windows NT refuses), and the hive root
// cannot be deleted (Error::access_denied).
Error reg_delete_key(const RegKey& key);
// Deletes several keys of a hive, in the given order, with one rewrite of
// its file: a key whose subkeys are all deleted before it goes too.
// `results` receives reg_delete_key's answer for each path; the return
// value is an error of the hive itself (unreadable, a Wine server running),
// in which case nothing was deleted. An empty list changes nothing and
// tells whether the hive can be changed now.
Error reg_delete_keys(Hive hive, const std::vector<std::string>& paths, std::vector<Error>& results);
// RegEnumKeyEx / RegEnumValue: the index-th direct subkey or value name, in
// the order of the file; Error::no_more_items past the last one.
Error reg_enum_key(const RegKey& key, std::uint32_t index, std::string& name);
Error reg_enum_value(const RegKey& key, std::uint32_t index, std::string& name);

// Whether a change could be written now: Error::none, or
// Error::sharing_violation with the refusal's text while a Wine server
// runs for the prefix. For a program that must not start work it could
// not register.
Error reg_check_writable();

// A batch of changes: from reg_batch_begin to reg_batch_end the prefix
// stays locked against our other processes, and every change is made in
// memory only (this process reads it back at once); reg_batch_end writes
// each changed hive once, atomically as always. A program that makes
// several changes in a row (an installation registering itself) so pays one
// rewrite and one flush to disk instead of one per change. Others see the
// changes at the end. reg_batch_begin refuses as a change would (a Wine
// server running), and then no batch is open; reg_batch_end returns the
// error of a file that could not be written, whose changes are then lost.
// A batch inside a batch is part of it: only the outermost end writes.
Error reg_batch_begin();
Error reg_batch_end();

// Drops the parsed hives and any open batch with its changes, so that the
// next call reads the files again.
void reg_reset();

} // namespace os
