// mkpal: writes the colour table file "color.pal" for the palette of a PCX
// or paletted PNG: the palette, the colour table built by the program's own
// colour module, the "CWEN" tag and the intensity and mix tables.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/imaging/output_file.h"
#include "tools/imaging/palette_tools.h"

namespace {

constexpr char kUsage[] =
    "usage: mkpal IN OUT.pal\n"
    "  IN is a PCX with a 256-colour palette or a paletted PNG; OUT.pal receives the palette\n"
    "  (8-bit components shifted to 6 bits), the colour table, the CWEN tag and the intensity,\n"
    "  additive and multiplicative mix tables. A PNG palette shorter than 256 entries is\n"
    "  completed with black.\n"
    "  -h  this text\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "mkpal: %s\n", message.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-')
      return fail("unknown option " + arg + "\n" + kUsage);
    names.push_back(arg);
  }
  if (names.size() != 2)
    return fail(std::string("needs IN and OUT.pal\n") + kUsage);
  std::string error;
  PaletteChoice palette;
  if (!palette_read(names[0], palette, error))
    return fail(error);
  std::vector<std::uint8_t> image;
  if (!color_file_image(palette.rgb8, image))
    return fail("out of memory building the colour table");
  if (!write_file_whole(names[1], image, error))
    return fail(error);
  return 0;
}
