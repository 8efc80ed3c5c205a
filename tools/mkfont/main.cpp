// mkfont: makes a bitmap font (.fon) or an anti-aliased font (.aaf) for the
// installer from a TrueType or OpenType font, for the 256 codes of Windows
// code page 1252.
#include "tools/mkfont/font_maker.h"
#include "tools/packing/progress.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Bounds of the accepted pixel size, inclusive.
constexpr int SMALLEST = 4;
constexpr int LARGEST = 255;

constexpr char USAGE[] = "usage: mkfont FONT.ttf PIXELS OUT.fon|OUT.aaf\n"
                         "Renders the 256 codes of Windows code page 1252 from a TrueType/OpenType font\n"
                         "at PIXELS pixels per em (4..255) into a one-bit bitmap font (OUT ends in .fon)\n"
                         "or an anti-aliased font of eight coverage levels (OUT ends in .aaf).\n"
                         "  -h, --help   this text\n";

// Prints "mkfont: subject: message" to stderr and returns the exit status 1 for main to return.
int fail(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "mkfont: %s: %s\n", subject.c_str(), message.c_str());
  return 1;
}

// Lowers each character of the text's tail and compares it with tail. The tail must therefore be
// given in lower case, and "OUT.AAF" matches ".aaf".
bool ends_with(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size())
    return false;
  const std::string_view end = text.substr(text.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != tail[i])
      return false;
  return true;
}

// Written beside the target and renamed over it, so that a failure leaves
// no partial file and an existing one untouched.
bool write_whole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  // A file already at path + ".part" is truncated and then replaced or removed.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out)
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out)
      out.flush();
    // Checked after both write and flush, so a failure in either removes the temporary file.
    if (!out) {
      error = std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  // The rename replaces an existing target. If it fails, the temporary file is removed and the
  // target stays as it was.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  // A help option anywhere wins, whatever else is given.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(USAGE, stdout);
      return 0;
    }
  if (argc != 4) {
    std::fprintf(stderr, "mkfont: expected three arguments\n%s", USAGE);
    return 1;
  }
  const std::string font = argv[1];
  const std::string_view size_text = argv[2];
  const std::string out = argv[3];
  int pixels = 0;
  // from_chars accepts only an optional minus sign and digits. A leading '+', spaces or any
  // trailing text fail the end check, and then the range 4..255 is checked.
  const auto [end, parsed] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), pixels);
  if (parsed != std::errc{} || end != size_text.data() + size_text.size() || pixels < SMALLEST ||
      pixels > LARGEST)
    return fail(std::string(size_text), "the pixel size must be a whole number from 4 to 255");
  FontKind kind = FontKind::bitmap;
  // The suffix chooses the format, without regard to case, and any other name is rejected before
  // rendering.
  if (ends_with(out, ".aaf"))
    kind = FontKind::anti_aliased;
  else if (!ends_with(out, ".fon"))
    return fail(out, "the output name must end in .fon or .aaf");

  FontMakerResult result;
  {
    ProgressBar bar("mkfont");
    result = make_font(font, pixels, kind, [&](int code) {
      // code + 1 makes the last code show as 256 of 256, labelled with the output's file name
      // only.
      bar.update(static_cast<std::size_t>(code) + 1, 256, std::filesystem::path(out).filename().string());
    });
  }
  if (!result.ok)
    return fail(font, result.error);
  std::string error;
  if (!write_whole(out, result.bytes, error))
    return fail(out, "cannot write: " + error);
  return 0;
}
