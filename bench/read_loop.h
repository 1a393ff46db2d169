// The floor of the import benchmark: the bare loop that reads a program as
// the import does (fopen, fgets of 250 bytes, CharUpperA) and does nothing
// with the lines.
#pragma once

#include <cstdio>

#include "shell/winapi.h"

// One pass over the file; the sum of the first characters keeps the loop
// from being optimised away. False when the file can't be opened.
inline bool ReadLoopOnce(const char* path, long* lines, unsigned* sum) {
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
