// The floor of the import benchmark: the bare loop that reads a program as
// the import does (fopen, fgets of 250 bytes, CharUpperA) and does nothing
// with the lines. Prints the best of a few runs.
//
//   read_loop FILE.nc [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "shell/winapi.h"

namespace {

// One pass over the file; the sum of the first characters keeps the loop
// from being optimised away. False when the file can't be opened.
bool ReadOnce(const char* path, long* lines, unsigned* sum) {
  FILE* file = fopen(path, "r");
  if (!file) return false;
  char line[256];
  *lines = 0;
  *sum = 0;
  while (fgets(line, 250, file)) {
    CharUpperA(line);
    *sum += static_cast<unsigned char>(line[0]);
    ++*lines;
  }
  fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: read_loop FILE.nc [RUNS]\n");
    return 2;
  }
  int runs = argc > 2 ? atoi(argv[2]) : 3;
  double best = 1e30;
  long lines = 0;
  unsigned sum = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!ReadOnce(argv[1], &lines, &sum)) {
      fprintf(stderr, "read_loop: can't open %s\n", argv[1]);
      return 1;
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  printf("read_loop_seconds %.6f\nread_loop_lines %ld\nread_loop_check %u\n", best, lines, sum);
  return 0;
}
