// The pictures of the menu: BMP files (the background and the buttons'
// looks) and the window's icon, read whole out of the database.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// An 8-bit picture: palette indices, top row first, and the colour table it
// came with (8-bit red, green, blue; `colours` entries are meaningful).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels; // width x height
  std::array<std::uint8_t, 768> palette{};
  int colours = 0;
};

// Largest picture side the menu takes: the window is no larger than a screen.
inline constexpr int PICTURE_MAX_SIDE = 4096;

// Reads a BMP file image: "BM", a BITMAPINFOHEADER (or a larger one of the
// same family), 1, 4 or 8 bits per pixel without compression, the colour
// table (blue, green, red, reserved; biClrUsed entries, or 2^bits when
// that is 0), then the rows, bottom-up (top-down for a negative height),
// each padded to 4 bytes. nullopt for anything else or a file too short for
// what its header claims.
std::optional<Picture> bmp_parse(std::span<const std::uint8_t> file);

// load_archive_bitmap: the member read whole from the current database and
// parsed; nullopt when it cannot be read or is no such picture.
std::optional<Picture> load_archive_bitmap(const char* member);

// The picture's colours moved to `palette` (768 bytes, 256 entries): each
// colour of its table becomes the palette entry nearest to it (the same
// colour when the palette has it), as a device-dependent bitmap made for a
// palette display takes the colours of the palette in use.
void picture_map_to(Picture& picture, const std::uint8_t* palette);

// A window icon: the first image of an icon file as RGBA (top row first;
// alpha 0 where the AND mask is set, or the image's own alpha for 32 bits).
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba; // width x height x 4
};

// Reads an icon file image: reserved word 0, type word 1, a count of images
// and their 16-byte directory entries; the first image is a
// BITMAPINFOHEADER of its width and twice its height (colours, then the AND
// mask), 1, 4, 8, 24 or 32 bits per pixel. nullopt for anything else or
// sizes that leave the file.
std::optional<Icon> icon_parse(std::span<const std::uint8_t> file);

// load_archive_icon: the member read whole and parsed.
std::optional<Icon> load_archive_icon(const char* member);

// A whole member of the current database ("rb"), or nullopt.
std::optional<std::vector<std::uint8_t>> archive_member_bytes(const char* member);
