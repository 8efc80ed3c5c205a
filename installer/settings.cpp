/*
 * Keeps the installer's settings in one file-level Config. settings_open stores a fixed table of
 * defaults, then reads the settings file over them. The getters return values only while the
 * loaded flag is set. strings_get serves [Strings] texts, converting their backslash-n pairs in
 * place through convert_line_breaks.
 */
#include "installer/settings.h"

#include <array>
#include <cstring>

namespace {

struct Default {
  const char* section;
  const char* key;
  const char* text; // null for a number
  int number;
};

// Stored in this order before the file is read; the file replaces any of
// them it sets.
constexpr std::array<Default, 24> defaults{{
    {"Startup", "Mouse", "", 0},
    {"Startup", "Font", nullptr, 0},
    {"Install", "Background", "", 0},
    {"Install", "TitleFont", nullptr, 0},
    {"Install", "Title", "***Title Goes Here***", 0},
    {"Install", "DefaultDirectory", "\\QUILLVAN", 0},
    {"Install", "InstallTypes", "", 0},
    {"Install", "InstallTypesDisplay", nullptr, 3},
    {"Install", "Translucency", nullptr, 60},
    {"Installing", "Background", "", 0},
    {"Installing", "ProgressEmpty", "", 0},
    {"Installing", "ProgressFull", "", 0},
    {"Shortcuts", "Folder", "Quillvane", 0},
    {"Shortcuts", "ProductTitle", "*** Need Title! ***", 0},
    {"Shortcuts", "ProductExe", "game.exe", 0},
    {"Shortcuts", "Readme", "Readme", 0},
    {"Shortcuts", "ReadmeFile", "readme.txt", 0},
    {"Shortcuts", "Ereg", "", 0},
    {"Shortcuts", "EregExe", "", 0},
    {"AllDone", "Message", "Installation Complete.", 0},
    {"AllDone", "Background", "", 0},
    {"AllDone", "Translucency", nullptr, 60},
    {"End", "ConfigExe", "", 0},
    {"End", "Run", "", 0},
}};

Config settings{};
bool loaded = false;

} // namespace

int settings_open(const char* file_name) {
  // Reopening frees any earlier settings first; a failed cfg_init returns 0 with loaded still
  // false.
  settings_close();
  if (file_name == nullptr || !cfg_init(settings, SETTINGS_SECTION_CAPACITY)) {
    return 0;
  }
  for (const Default& entry : defaults) {
    if (entry.text != nullptr) {
      cfg_set_text(settings, entry.section, entry.key, entry.text);
    } else {
      cfg_set_number(settings, entry.section, entry.key, entry.number);
    }
  }
  if (!cfg_read_file(settings, file_name, 1)) {
    cfg_free(settings);
    // Resetting after the free makes settings_config return an empty Config rather than freed
    // storage.
    settings = Config{};
    return 0;
  }
  loaded = true;
  return 1;
}

void settings_close() {
  if (loaded) {
    cfg_free(settings);
    settings = Config{};
    loaded = false;
  }
}

bool settings_loaded() {
  return loaded;
}

Config& settings_config() {
  return settings;
}

const char* settings_text(const char* section, const char* key) {
  const char* value = nullptr;
  if (!loaded || !cfg_get_text(settings, section, key, value)) {
    return nullptr;
  }
  return value;
}

int settings_number(const char* section, const char* key, int fallback) {
  int value = 0;
  // When the settings are not loaded, the fallback is returned just as for an absent key.
  if (!loaded || !cfg_get_number(settings, section, key, value)) {
    return fallback;
  }
  return value;
}

const char* strings_get(const char* key) {
  const char* value = settings_text("Strings", key);
  if (value == nullptr || value[0] == '\0') {
    return key;
  }
  // The stored text is the settings' own tracked copy; converting it in
  // place only ever shortens it.
  convert_line_breaks(const_cast<char*>(value));
  return value;
}

void convert_line_breaks(char* text) {
  if (text == nullptr) {
    return;
  }
  for (char* p = text; *p != '\0'; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      *p = '\n';
      // The move includes the terminating NUL. For example, a, backslash, n, b becomes a, line
      // feed, b, one character shorter, and the scan continues after the new line feed.
      std::memmove(p + 1, p + 2, std::strlen(p + 2) + 1);
    }
  }
}
