// qvuninst: the sample disc's stand-in for the publisher's uninstaller, which
// this suite does not provide. The installer copies it into the Windows
// directory and registers it with the uninstall log's path; this stand-in
// only says what it was asked to do and removes nothing.

#include <cstdio>

int main(int argc, char** argv) {
  std::printf("qvuninst: this sample disc's uninstaller is a stand-in and removes nothing.\n");
  for (int i = 1; i < argc; ++i) {
    std::printf("qvuninst: argument %d: %s\n", i, argv[i]);
  }
  return 0;
}
