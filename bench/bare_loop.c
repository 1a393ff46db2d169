/* The bare read loop as a process of its own, the floor that the whole
 * import process is measured against: prints the lines read and the check
 * sum of their first characters.
 *
 *   bare_loop FILE.nc */
#include <stdio.h>

#include "bench/bare_loop.h"

int main(int argc, char** argv) {
  long lines = 0;
  unsigned sum = 0;
  if (argc < 2) {
    fprintf(stderr, "usage: bare_loop FILE.nc\n");
    return 2;
  }
  if (!BareLoopOnce(argv[1], &lines, &sum)) {
    fprintf(stderr, "bare_loop: can't open %s\n", argv[1]);
    return 1;
  }
  printf("%ld lines, check sum %u\n", lines, sum);
  return 0;
}
