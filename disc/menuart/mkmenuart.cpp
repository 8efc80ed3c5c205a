// mkmenuart FONT_DIR OUT_DIR [PREVIEW.png]
//
// Paints the sample disc's menu art from its recipe and writes it into
// OUT_DIR: the background BACKGRND.BMP, every button in its four looks
// (<stem>_N/_S/_D/_F.BMP) and the icon DUSKFEN.ICO. All pictures are 8-bit
// and share one palette, quantised from all of them together, since the
// menu shows them with the background's palette. FONT_DIR holds the DejaVu
// fonts (Serif, Serif Bold, Sans, Sans Bold). PREVIEW.png, when given,
// shows the menu as a player sees it before the installation: every
// button in one of its looks at its place over the background.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "disc/menuart/recipe.h"
#include "platform/png/png_file.h"
#include "tools/imaging/bmp_output.h"
#include "tools/imaging/ico_output.h"
#include "tools/imaging/output_file.h"
#include "tools/imaging/palette_tools.h"

namespace {

constexpr float DITHER = 0.7f;
constexpr const char* BACKGROUND_FILE = "BACKGRND.BMP";
constexpr const char* ICON_FILE = "DUSKFEN.ICO";

int fail(const std::string& message) {
  std::fprintf(stderr, "mkmenuart: %s\n", message.c_str());
  return 1;
}

// The preview: Install focused, the DirectX button pressed, readme
// normal, Uninstall disabled (nothing installed yet), Exit normal.
struct PreviewLook {
  const char* file;
  int x;
  int y;
};
constexpr PreviewLook PREVIEW_LOOKS[] = {
    {"INSTALL_F.BMP", MENU_BUTTONS[0].x, MENU_BUTTONS[0].y},
    {"DIRECTX_S.BMP", MENU_BUTTONS[2].x, MENU_BUTTONS[2].y},
    {"README_N.BMP", MENU_BUTTONS[3].x, MENU_BUTTONS[3].y},
    {"UNINST_D.BMP", MENU_BUTTONS[4].x, MENU_BUTTONS[4].y},
    {"EXIT_N.BMP", MENU_BUTTONS[5].x, MENU_BUTTONS[5].y},
};

struct Piece {
  std::string file;
  Canvas art;
  int atlas_y = 0;
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    const bool asked = argc == 2 && std::strcmp(argv[1], "-h") == 0;
    std::fputs("usage: mkmenuart FONT_DIR OUT_DIR [PREVIEW.png]\n", asked ? stdout : stderr);
    return asked ? 0 : 2;
  }
  const std::string font_dir = argv[1];
  const std::string out_dir = argv[2];
  const MenuFonts fonts{.title = font_dir + "/DejaVuSerif-Bold.ttf",
                        .subtitle = font_dir + "/DejaVuSerif.ttf",
                        .label = font_dir + "/DejaVuSans-Bold.ttf",
                        .small = font_dir + "/DejaVuSans.ttf"};

  std::string error;
  Canvas background(0, 0);
  if (!paint_background(background, fonts, error)) {
    return fail(error);
  }
  std::vector<Piece> pieces;
  pieces.push_back({BACKGROUND_FILE, background});
  for (const ButtonPlace& place : MENU_BUTTONS) {
    for (const LookName& look : BUTTON_LOOKS) {
      Piece piece{std::string(place.stem) + look.suffix + ".BMP", Canvas(0, 0)};
      if (!paint_button(piece.art, background, place, look.look, fonts, error)) {
        return fail(error);
      }
      pieces.push_back(std::move(piece));
    }
  }
  pieces.push_back({ICON_FILE, Canvas(0, 0)});
  paint_icon(pieces.back().art);

  // One atlas of every picture, one above the other, quantised at once.
  int atlas_height = 0;
  for (Piece& piece : pieces) {
    piece.atlas_y = atlas_height;
    atlas_height += piece.art.height();
  }
  std::vector<std::uint8_t> atlas(static_cast<std::size_t>(BACKGROUND_WIDTH) * atlas_height * 4, 0);
  for (const Piece& piece : pieces) {
    const std::vector<std::uint8_t> rgba = piece.art.rgba();
    for (int y = 0; y < piece.art.height(); ++y) {
      std::memcpy(&atlas[(static_cast<std::size_t>(piece.atlas_y + y) * BACKGROUND_WIDTH) * 4],
                  &rgba[static_cast<std::size_t>(y) * piece.art.width() * 4],
                  static_cast<std::size_t>(piece.art.width()) * 4);
    }
  }
  std::vector<std::uint8_t> indices, palette;
  if (!quantize_rgba(BACKGROUND_WIDTH, atlas_height, atlas, DITHER, indices, palette, error)) {
    return fail(error);
  }

  std::vector<std::uint8_t> preview(indices.begin(), indices.begin() + BACKGROUND_WIDTH * BACKGROUND_HEIGHT);
  for (const Piece& piece : pieces) {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> transparent;
    for (int y = 0; y < piece.art.height(); ++y) {
      const std::uint8_t* row = &indices[static_cast<std::size_t>(piece.atlas_y + y) * BACKGROUND_WIDTH];
      pixels.insert(pixels.end(), row, row + piece.art.width());
      for (int x = 0; x < piece.art.width(); ++x) {
        transparent.push_back(piece.art.opacity(x, y) < 0.5f ? 1 : 0);
      }
    }
    for (const PreviewLook& shown : PREVIEW_LOOKS) {
      if (piece.file == shown.file) {
        for (int y = 0; y < piece.art.height(); ++y) {
          std::memcpy(&preview[static_cast<std::size_t>(shown.y + y) * BACKGROUND_WIDTH + shown.x],
                      &pixels[static_cast<std::size_t>(y) * piece.art.width()],
                      static_cast<std::size_t>(piece.art.width()));
        }
      }
    }
    const bool icon = piece.file == ICON_FILE;
    const std::vector<std::uint8_t> bytes =
        icon ? ico_encode(piece.art.width(), piece.art.height(), pixels.data(), transparent.data(),
                          palette.data())
             : bmp_encode(piece.art.width(), piece.art.height(), pixels.data(), palette.data());
    if (!write_file_whole(out_dir + "/" + piece.file, bytes, error)) {
      return fail(error);
    }
  }
  if (argc == 4 && !png_write_indexed(argv[3], BACKGROUND_WIDTH, BACKGROUND_HEIGHT, preview.data(),
                                      BACKGROUND_WIDTH, palette.data(), error)) {
    return fail(error);
  }
  return 0;
}
