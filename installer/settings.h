// The installer's settings: the settings file inside the archive, read over
// a set of defaults so that every key the installer relies on has a value,
// and the texts of its [Strings] section.
#pragma once

#include "foundation/config.h"

// Sections the settings file has room for before it grows.
inline constexpr int SETTINGS_SECTION_CAPACITY = 24;

// Stores the defaults, then reads `file_name` from the archive over them.
// 1, or 0 (nothing kept) when the file cannot be read.
int settings_open(const char* file_name);
// Frees the settings when they are loaded.
void settings_close();
bool settings_loaded();
// The settings (empty while not loaded).
Config& settings_config();

// The stored value of [section] key, or null when absent or not loaded.
const char* settings_text(const char* section, const char* key);
// [section] key as a number, or `fallback` when absent.
int settings_number(const char* section, const char* key, int fallback);

// The [Strings] text of `key` with every backslash-n pair turned into a
// line break (the stored value is converted in place, once); the key itself
// when the text is missing or empty.
const char* strings_get(const char* key);

// Turns every backslash directly followed by "n" into a line feed, moving
// the rest of the text one place left; other backslashes stay.
void convert_line_breaks(char* text);
