/* The bare read loop: see bare_loop.h. */
#include "bench/bare_loop.h"

#include <ctype.h>
#include <stdio.h>

int BareLoopOnce(const char* path, long* lines, unsigned* sum) {
  FILE* file = fopen(path, "rt");
  char line[256];
  if (!file) return 0;
  *lines = 0;
  *sum = 0;
  /* fgets stores at most 249 characters a call, so a line of 300 comes in two pieces and counts as
     two lines. */
  while (fgets(line, 250, file)) {
    char* p;
    for (p = line; *p; ++p) *p = (char)toupper((unsigned char)*p);
    *sum += (unsigned char)line[0];
    ++*lines;
  }
  fclose(file);
  return 1;
}
