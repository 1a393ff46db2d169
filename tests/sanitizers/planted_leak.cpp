// A leak of our own beside fontconfig's: a picture with a text is saved,
// which has fontconfig keep its 347 bytes, and then 1000 bytes are lost
// here. Under the sanitizer test suite's suppressions the run must still
// report the 1000 bytes, and nothing of fontconfig's.
//
//   planted_leak OUT.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/drawing/drawing.h"
#include "host/files/files.h"

namespace {

void* volatile lost;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: planted_leak OUT.png\n", stderr);
    return 2;
  }
  AddLine(0, 0, 10, 10);
  AddText(5, 5, "100");
  std::string error;
  if (!SavePng(argv[1], PictureOptions(), &error)) {
    fprintf(stderr, "planted_leak: %s\n", error.c_str());
    return 1;
  }
  lost = malloc(1000);
  lost = nullptr;
  return 0;
}
