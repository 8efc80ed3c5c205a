// gfxview: renders a picture, a colour table file or another resource of the
// installer into a PNG so people can look at it instead of reading bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/png/png_file.h"
#include "tools/gfxview/renderer.h"
#include "tools/imaging/output_file.h"

namespace {

// Tried in order; the first that accepts the file draws it.
constexpr const GfxRenderer* kRenderers[] = {&gfx_render_pcx, &gfx_render_palette, &gfx_render_bitmap_font,
                                             &gfx_render_aa_font, &gfx_render_bmp};

int fail(const std::string& message) {
  std::fprintf(stderr, "gfxview: %s\n", message.c_str());
  return 1;
}

void usage(std::FILE* out) {
  std::fputs("usage: gfxview IN OUT.png\n  Renders IN to an indexed PNG. Kinds of IN:\n", out);
  for (const GfxRenderer* renderer : kRenderers)
    std::fprintf(out, "  %s\n", renderer->help);
  std::fputs("  -h  this text\n", out);
}

} // namespace

// Only the path is case-folded: "PIC.BMP" matches ".bmp", but the suffix itself must be
// lower-case. The function has external linkage, and the renderer files call it to choose by file
// name.
bool name_ends_with(const std::string& path, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (path.size() < n)
    return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = path[path.size() - n + i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i])
      return false;
  }
  return true;
}

// Any argument starting with '-' other than -h or --help is refused, though a lone "-" counts as a
// name. Help is printed as soon as -h or --help is met, whatever comes before or after it.
int main(int argc, char** argv) {
  std::vector<std::string> names;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      usage(stderr);
      return fail("unknown option " + arg);
    }
    names.push_back(arg);
  }
  if (names.size() != 2) {
    usage(stderr);
    return fail("needs IN and OUT.png");
  }
  std::string error;
  std::vector<std::uint8_t> bytes;
  if (!read_file(names[0], bytes, error))
    return fail(error);
  // The first renderer in kRenderers whose accepts returns true is used. Later renderers are not
  // tried, even if the chosen one's render then fails.
  const GfxRenderer* chosen = nullptr;
  for (const GfxRenderer* renderer : kRenderers) {
    if (renderer->accepts(names[0], bytes)) {
      chosen = renderer;
      break;
    }
  }
  if (chosen == nullptr)
    return fail(names[0] + ": not a kind of file gfxview knows (see gfxview -h)");
  Canvas canvas;
  if (!chosen->render(bytes, canvas, error))
    return fail(names[0] + ": " + error + " (read as " + chosen->kind + ")");
  // The PNG goes to the temporary path that write_file_through passes in. Each pixel is one
  // palette index, so the row stride equals canvas.width.
  const bool written = write_file_through(
      names[1],
      [&](const std::string& temporary, std::string& fault) {
        return png_write_indexed(temporary, canvas.width, canvas.height, canvas.pixels.data(), canvas.width,
                                 canvas.palette.data(), fault);
      },
      error);
  return written ? 0 : fail(error);
}
