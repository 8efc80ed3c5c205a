/*
 * Creates and tears down the menu window's state and works out what it shows. Creation moves the
 * current directory to the program's folder and opens the database archive. It then seeds default
 * settings, reads the settings file, loads the icon, background and sound, and creates the
 * buttons. Destruction frees the setup library and settings and restores the saved directory. The
 * buttons' states follow one test, whether HKLM App Paths holds a Path for [Registry] Executable,
 * and autorun_refresh_buttons recomputes them. autorun_draw composes each frame from the
 * background and the visible buttons' pictures.
 */
#include "autorun/autorun_window.h"

#include <algorithm>
#include <cstdio>

#include "autorun/windows_check.h"
#include "foundation/archive.h"
#include "os/ascii.h"
#include "os/message_box.h"
#include "os/path.h"
#include "os/registry.h"
#include "os/sound.h"

namespace {

constexpr const char* APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
// RegQueryValueEx into a buffer of 260 bytes: the text and its terminator.
constexpr std::size_t PATH_BUFFER = 260;

struct ButtonDefinition {
  int id;
  const char* section;
  const char* x; // default position, null: none
  const char* y;
};

// In creation order.
constexpr std::array<ButtonDefinition, BUTTON_COUNT> BUTTONS{{
    {ID_INSTALL, "Install", "20", "20"},
    {ID_PLAY, "Play", "20", "20"},
    {ID_UNINSTALL, "Uninstall", "20", "248"},
    {ID_EXIT, "Exit", "20", "324"},
    {ID_VIEW_README, "ViewReadme", "20", "172"},
    {ID_INSTALL_DX, "InstallDX", "20", "96"},
    {ID_EXTRA, "Extra", nullptr, nullptr},
    {ID_PLAY2, "Play2", nullptr, nullptr},
}};

struct Default {
  const char* section;
  const char* key;
  const char* value;
};

constexpr std::array<Default, 5> DEFAULTS{{
    {"General", "Title", "* * * Missing \"Title\" in database * * *"},
    {"Install", "Run", "setup.exe"},
    {"InstallDX", "Version", "5"},
    {"ViewReadme", "Viewer", "notepad.exe"},
    {"ViewReadme", "TextFile", "readme.txt"},
}};

// Case-insensitive match of "yes"; a missing value counts as no.
bool equals_yes(const char* value) {
  return value != nullptr && os::ascii_compare_ignoring_case(value, "yes") == 0;
}

// Shown before any window exists; the 600-byte buffer cuts an overlong name.
void startup_box(const char* format, const std::string& name) {
  char text[600];
  std::snprintf(text, sizeof text, format, name.c_str());
  os::message_box(text, "Autorun Internal Error", os::BOX_OK | os::BOX_ICONERROR);
}

// The DirectX state, worked out just before its button is created.
void directx_state(AutorunWindow& w) {
  w.dx_button_present = true;
  const char* run = autorun_setting(w, "InstallDX", "Run");
  const char* directory = autorun_setting(w, "InstallDX", "Directory");
  // With a Run program but no Directory, that program is the installer and counts as available;
  // otherwise the setup library must bind from Directory. The installed test comes after binding
  // because Version 5 asks that library, so with Run alone and Version 5, DirectX never counts as
  // installed.
  if (run == nullptr || directory != nullptr) {
    // Without a Directory there is no library to bind.
    w.dx_available = directory != nullptr && directx_bind(directory, w.setup_library);
  } else {
    w.dx_available = true;
  }
  int version = 5;
  cfg_get_number(w.settings, "InstallDX", "Version", version);
  w.dx_installed = directx_installed(version, w.setup_library);
}

void create_buttons(AutorunWindow& w) {
  for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
    const ButtonDefinition& d = BUTTONS[i];
    PictureButton& b = w.buttons[i];
    // Every slot is reset first, so a skipped button keeps created false and autorun_button never
    // returns it.
    b = PictureButton{};
    b.id = d.id;
    b.section = d.section;
    // Install DirectX exists only with a [InstallDX] Button key, and only then is its DirectX
    // state worked out. Extra and Play 2 need a Run key. Every button also needs numeric X and Y;
    // the first six have defaults, while Extra and Play 2 get them only from the settings file.
    if (d.id == ID_INSTALL_DX) {
      if (autorun_setting(w, d.section, "Button") == nullptr) {
        continue;
      }
      directx_state(w);
    }
    if ((d.id == ID_EXTRA || d.id == ID_PLAY2) && autorun_setting(w, d.section, "Run") == nullptr) {
      continue;
    }
    int x = 0;
    int y = 0;
    if (!cfg_get_number(w.settings, d.section, "X", x) || !cfg_get_number(w.settings, d.section, "Y", y)) {
      continue;
    }
    b.created = true;
    b.x = x;
    b.y = y;
    // Pictures are loaded against the background's palette, so buttons can only be created after
    // the background.
    button_load_pictures(b, w.settings, w.background->palette.data());
  }
}

} // namespace

// Null when no settings were initialised or the key is missing.
const char* autorun_setting(const AutorunWindow& window, const char* section, const char* key) {
  const char* value = nullptr;
  return window.have_settings && cfg_get_text(window.settings, section, key, value) ? value : nullptr;
}

std::string autorun_string(const AutorunWindow& window, const char* key) {
  const char* value = autorun_setting(window, "Strings", key);
  return value ? value : "";
}

int autorun_box(AutorunWindow& window, std::string_view text, std::string_view caption, std::uint32_t style) {
  const int answer = os::message_box(text, caption, style);
  // Whatever the box covered is drawn again.
  window.dirty = true;
  return answer;
}

PictureButton* autorun_button(AutorunWindow& window, int id) {
  for (PictureButton& b : window.buttons) {
    if (b.created && b.id == id) {
      return &b;
    }
  }
  return nullptr;
}

bool autorun_window_create(AutorunWindow& w, int count, const char* const* items) {
  w.saved_directory = os::dir_get_current();
  const std::string program = os::program_path();
  const std::size_t slash = program.rfind('\\');
  if (slash != std::string::npos) {
    // A program in a drive's root keeps the backslash: "D:\autorun.exe" has its slash at 2 and
    // gives "D:\", while "D:\menu\autorun.exe" gives "D:\menu".
    os::dir_set_current(program.substr(0, slash == 2 ? 3 : slash));
  }
  autorun_read_options(count, items, w.options);

  if (arc_open(w.options.database.c_str(), nullptr, nullptr) < 0) {
    startup_box("Error loading database file, '%s'", w.options.database);
    return false;
  }
  // Defaults and the six default positions are set before the settings file is read over them.
  w.have_settings = cfg_init(w.settings, 16) != 0;
  for (const Default& d : DEFAULTS) {
    cfg_set_text(w.settings, d.section, d.key, d.value);
  }
  for (const ButtonDefinition& d : BUTTONS) {
    if (d.x != nullptr) {
      cfg_set_text(w.settings, d.section, "X", d.x);
      cfg_set_text(w.settings, d.section, "Y", d.y);
    }
  }
  // A failed cfg_init or file read ends creation; every failing path from here on closes the
  // archive opened above.
  if (!w.have_settings || !cfg_read_file(w.settings, w.options.settings.c_str(), 1)) {
    startup_box("Error loading config file, '%s'", w.options.settings);
    arc_close_all();
    return false;
  }
  if (const char* icon = autorun_setting(w, "General", "Icon")) {
    w.icon = load_archive_icon(icon);
  }
  const char* title = autorun_setting(w, "General", "Title");
  w.title = title ? title : "* * * Could not find \"Title\" in database * * *";

  const char* background = autorun_setting(w, "General", "Background");
  if (background == nullptr) {
    os::message_box("Could not find Background entry in [General] section of AUTORUN.DAT", "Database Error",
                    os::BOX_OK | os::BOX_ICONERROR);
    arc_close_all();
    return false;
  }
  w.background = load_archive_bitmap(background);
  if (!w.background) {
    // A window without its picture has no size and no palette to show.
    char text[600];
    std::snprintf(text, sizeof text, "The background picture '%s' in AUTORUN.DAT cannot be read.",
                  background);
    os::message_box(text, "Database Error", os::BOX_OK | os::BOX_ICONERROR);
    arc_close_all();
    return false;
  }
  // The palette is whole: entries past the picture's table are black.
  std::fill(w.background->palette.begin() + 3 * w.background->colours, w.background->palette.end(),
            std::uint8_t{0});

  w.os_class = os_class_now();
  if (const char* sound = autorun_setting(w, "General", "Sound")) {
    if (auto bytes = archive_member_bytes(sound)) {
      w.sound = std::move(*bytes);
      os::sound_play(w.sound.data(), w.sound.size());
    }
  }
  // Buttons must exist before autorun_refresh_buttons, which only touches created buttons. The
  // archive is closed only after every load above.
  create_buttons(w);
  w.nt_supported = equals_yes(autorun_setting(w, "General", "SupportNT"));
  autorun_refresh_buttons(w);
  arc_close_all();
  return true;
}

void autorun_window_destroy(AutorunWindow& w) {
  // have_settings guards cfg_free, so a failed cfg_init or a second destroy frees nothing.
  directx_unbind(w.setup_library);
  if (w.have_settings) {
    cfg_free(w.settings);
    w.have_settings = false;
  }
  w.sound.clear();
  // An empty saved directory leaves the current directory as it is.
  if (!w.saved_directory.empty()) {
    os::dir_set_current(w.saved_directory);
  }
}

bool autorun_installed(const char* executable) {
  os::RegKey key;
  if (os::reg_open_key(os::reg_root(os::Hive::local_machine), std::string(APP_PATHS) + executable, key) !=
      os::Error::none) {
    return false;
  }
  std::string path;
  // A Path that, with its terminator, would not fit 260 bytes counts as not installed.
  return os::reg_query_string(key, "Path", path) == os::Error::none && path.size() < PATH_BUFFER;
}

void autorun_refresh_buttons(AutorunWindow& w) {
  const char* executable = autorun_setting(w, "Registry", "Executable");
  if (executable == nullptr) {
    autorun_box(w, "Could not find Executable entry in the [Registry] section of AUTORUN.INI.",
                "Database Error", os::BOX_OK | os::BOX_ICONERROR);
    return;
  }
  const bool installed = autorun_installed(executable);
  auto set = [&](int id, bool visible, bool enabled) {
    if (PictureButton* b = autorun_button(w, id)) {
      b->visible = visible;
      b->enabled = enabled;
    }
  };
  auto loaded = [&](int id) {
    PictureButton* b = autorun_button(w, id);
    return b != nullptr && b->pictures_loaded;
  };
  // Install and Play keep their current visibility; only their enabling follows the installed
  // state. Uninstall is always shown but enabled only when installed. Install DirectX and Play 2
  // are touched only when their pictures loaded.
  PictureButton* install = autorun_button(w, ID_INSTALL);
  PictureButton* play = autorun_button(w, ID_PLAY);
  set(ID_INSTALL, install ? install->visible : true, !installed);
  set(ID_PLAY, play ? play->visible : true, installed);
  set(ID_UNINSTALL, true, installed);
  if (loaded(ID_INSTALL_DX)) {
    set(ID_INSTALL_DX, true, w.dx_available);
  }
  if (loaded(ID_PLAY2)) {
    // Play 2 shows before installation only with ShowBeforeInstalled=yes, and is usable only once
    // installed.
    const bool before = equals_yes(autorun_setting(w, "Play2", "ShowBeforeInstalled"));
    set(ID_PLAY2, installed || before, installed);
  }
  // When Install and Play share one rectangle, only the one that fits the installed state is
  // shown.
  if (install && play && install->x == play->x && install->y == play->y && install->width == play->width &&
      install->height == play->height) {
    install->visible = !installed;
    play->visible = installed;
  }
  // A button that can no longer be used gives up the focus.
  if (w.focus >= 0 && (!w.buttons[w.focus].visible || !w.buttons[w.focus].enabled)) {
    w.focus = -1;
  }
  w.dirty = true;
}

void autorun_draw(const AutorunWindow& w, std::vector<std::uint8_t>& pixels) {
  const Picture& bg = *w.background;
  // Copying the background sizes the frame to its width x height.
  pixels = bg.pixels;
  for (int i = 0; i < BUTTON_COUNT; ++i) {
    const PictureButton& b = w.buttons[i];
    if (!b.created || !b.visible) {
      continue;
    }
    // The button the mouse went down on looks pressed only while the pointer stays inside it;
    // otherwise the focused button looks pressed while Space is held.
    const bool selected =
        i == w.captured ? button_contains(b, w.pointer_x, w.pointer_y) : (i == w.focus && w.key_held);
    const Picture* p = button_picture(b, button_look(b, selected, i == w.focus));
    if (p == nullptr) {
      continue;
    }
    // The picture from its top-left corner, cut to the button and the window.
    const int w_cut = std::min(p->width, b.width);
    const int h_cut = std::min(p->height, b.height);
    // Drawing skips any part left of or above the window, e.g. b.x = -5 starts at x = 5. It stops
    // at the picture's, the button's or the window's edge, whichever comes first.
    for (int y = std::max(0, -b.y); y < h_cut && b.y + y < bg.height; ++y) {
      for (int x = std::max(0, -b.x); x < w_cut && b.x + x < bg.width; ++x) {
        pixels[static_cast<std::size_t>(b.y + y) * bg.width + b.x + x] =
            p->pixels[static_cast<std::size_t>(y) * p->width + x];
      }
    }
  }
}
