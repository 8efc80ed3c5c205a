// The settings file: a text file of "[section]" headers and "key=value"
// lines, read from the program's archive or from a plain file, kept in
// memory as a map of sections and written back in the same format.
//
// A Config is a StringMap of sections: each entry's key is a section name and
// its data block is the section, itself a StringMap copied in by value, whose
// entries map key names to one pointer each: an owned copy of the value text
// (a tracked allocation). Section and key names are matched and sorted without
// regard to ASCII case; values keep their case.
//
// Every operation returns 1 on success and 0 on failure unless noted; a null
// text argument fails. White space is exactly tab, line feed, vertical tab,
// form feed, carriage return and space.
//
// Key lines that come before any section header go into the section that the
// parser last saw; before the first header of the process that is "Unknown".
#pragma once

#include "foundation/string_map.h"

#include <cstddef>

using Config = StringMap;

// Size of the parser's line, section, key and value buffers (255 characters
// and a terminator). Longer file lines are parsed in pieces of 255.
inline constexpr std::size_t CFG_TEXT_SIZE = 256;
// Room for keys of a newly created section.
inline constexpr int CFG_SECTION_CAPACITY = 10;

// An empty Config with room for `capacity` sections.
int cfg_init(Config& config, int capacity);
// Frees every value, every section and the Config's own array.
int cfg_free(Config& config);

// Reads a settings file in text mode and parses every line into the Config:
// keys already present are replaced, others keep their values. Through the
// archive streams when from_archive is 1, else as a plain file by Windows
// path. Fails only when the file cannot be opened.
int cfg_read_file(Config& config, const char* name, int from_archive);
// Writes every section in stored order as "[name]", its keys as "key=value"
// lines and an empty line after each section. Through the archive layer's
// plain files when to_archive is 1, else as a plain file in text mode. Fails
// when the file cannot be opened or a write fails.
int cfg_write_file(const Config& config, const char* name, int to_archive);

// The stored value itself (not a copy), valid until the key is set again or
// the Config is freed.
int cfg_get_text(const Config& config, const char* section, const char* key, const char*& value);
// Stores a copy of value under the key, replacing an existing key (whose
// spelling becomes that of this call); adds the section when missing.
int cfg_set_text(Config& config, const char* section, const char* key, const char* value);
// Leading white space, one optional sign, then decimal digits up to the first
// other character; no digits give 0. Larger numbers wrap around.
int cfg_get_number(const Config& config, const char* section, const char* key, int& value);
int cfg_set_number(Config& config, const char* section, const char* key, int value);

// The value split at commas into an owned array of owned strings (runs of
// commas separate once, commas at either end give nothing; leading white
// space of each element is dropped). Null with count 0 when the key is
// absent; a value without elements gives an empty array with count 0.
char** cfg_get_list(const Config& config, const char* section, const char* key, int& count);
// Frees count strings and the array of a cfg_get_list result.
int cfg_free_list(char** list, int count);

// Succeeds when the section exists or an empty one could be added.
int cfg_ensure_section(Config& config, const char* section);

// Parses one line, in this order: a ";" ends the line; a "[" followed later
// by "]" makes the trimmed text between them the current section; otherwise a
// line with "=" is stored as a key into the current section; anything else
// is ignored. The line is modified. Fails only when storing a key fails.
int cfg_read_line(Config& config, char* line);
// Splits at the first "=": key and value, each truncated to 255 characters
// and trimmed. The line is left as it was. Fails when there is no "=".
int cfg_split_pair(char* line, char (&key)[CFG_TEXT_SIZE], char (&value)[CFG_TEXT_SIZE]);
// Removes trailing, then leading white space in place.
int cfg_strip(char* text);
