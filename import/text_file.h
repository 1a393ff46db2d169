// Reading an NC program as the Windows C library's text mode ("rt") reads
// it, on both builds: a carriage return that comes right before a line feed
// is dropped, and a Ctrl-Z (0x1A) ends the file; each line then upper-cased
// as CharUpperA does it. Windows uses the C library and CharUpperA
// themselves; elsewhere the small reader below does the same, upper-casing
// as it copies, so a program gives the same blocks on every build.
#pragma once

#include <cstddef>
#include <cstdio>

#if defined(_WIN32)

struct TextFile {
  FILE* file;
};

#else

constexpr size_t kTextFileBufferSize = 32768;

// An open program file: the bytes read ahead and what is left of them.
struct TextFile {
  FILE* file;
  size_t next;   // first unread byte of `buffer`
  size_t end;    // end of the bytes in `buffer`
  bool ended;    // end of file or Ctrl-Z reached: no more bytes
  size_t nextCr;     // the first CR of `buffer` at or after `next`, or `end`
  size_t nextCtrlZ;  // the same for Ctrl-Z
  char buffer[kTextFileBufferSize];
};

#endif

// Opens the file for reading in text mode. False when it can't be opened
// (a folder can't either, as on Windows).
bool OpenTextFile(TextFile* file, const char* path);

// As fgets and then CharUpperA: reads at most size - 1 characters into
// `out` and a NUL, stopping after a line feed (which is kept), and turns
// the letters a-z into A-Z, at least up to the first NUL. Null at the end
// of the file when nothing was read. A NUL byte of the file is passed on
// as it is.
char* ReadTextLine(char* out, int size, TextFile* file);

void CloseTextFile(TextFile* file);
