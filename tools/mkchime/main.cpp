// mkchime OUT.WAV: writes the menu's start-up chime (see chime.h).
#include <cstdio>
#include <string>

#include "tools/imaging/output_file.h"
#include "tools/mkchime/chime.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: mkchime OUT.WAV\n", stderr);
    return 2;
  }
  std::string error;
  if (!write_file_whole(argv[1], wave_encode(chime_samples(), CHIME_RATE), error)) {
    std::fprintf(stderr, "mkchime: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
