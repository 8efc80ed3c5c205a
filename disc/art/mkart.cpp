// mkart TITLE_FONT PUBLISHER_FONT OUT_DIR
//
// Paints the sample disc's installer pictures as PNG files in OUT_DIR: the
// backgrounds of the three screens, the mouse pointer (transparent around
// the arrow), the two progress-bar pictures, and palette.png, the sheet
// their one shared palette is quantised from. The build turns them into
// PCX pictures on that palette with mkpcx and mkpal.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/art/pictures.h"
#include "platform/png/png_file.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::puts("usage: mkart TITLE_FONT PUBLISHER_FONT OUT_DIR\n"
              "  Paints the installer's pictures of the sample disc into OUT_DIR as PNG files.");
    return 0;
  }
  if (argc != 4) {
    std::fputs("usage: mkart TITLE_FONT PUBLISHER_FONT OUT_DIR\n", stderr);
    return 1;
  }
  const ArtFonts fonts{argv[1], argv[2]};
  const std::filesystem::path out = argv[3];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  std::string error;
  std::vector<Picture> pictures;
  if (!make_pictures(fonts, pictures, error)) {
    std::fprintf(stderr, "mkart: %s\n", error.c_str());
    return 1;
  }
  for (const Picture& picture : pictures) {
    const std::string path = (out / (picture.name + ".png")).string();
    const std::vector<std::uint32_t> pixels = picture.canvas.argb();
    if (!png_write_rgba(path, picture.canvas.width(), picture.canvas.height(), pixels.data(),
                        picture.canvas.width(), error)) {
      std::fprintf(stderr, "mkart: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
