// The program file the converter imports, held open from the checks before
// the run to the summary after it, so that the lines it counts are those of
// the file the import read: a file deleted or renamed meanwhile is still
// the one held. A pipe or FIFO can be read once only: it is copied up to
// its end into a temporary file of no name, counted as it goes by, and the
// import reads the copy.
#pragma once

#include <cstdint>
#include <string>

// The lines of a program: the file's, each ended by a line feed or by the
// file's end, and the import's, which reads a line of more than 249
// characters in pieces of 249 and numbers each piece as a line.
struct ProgramLines {
  uint64_t file = 0;
  uint64_t import = 0;
};

struct ProgramInput {
  std::string importPath;  // what the import opens: the name, or the copy
  int fd = -1;             // the file held open, or the copy
  bool copied = false;     // a pipe or FIFO, read into the copy
  uint64_t bytes = 0;      // the size of the file or of the copy
  // The lines, where they were counted on the way (as the copy was made,
  // or by the scan before the import).
  bool linesCounted = false;
  ProgramLines countedLines;
};

// Opens the program `path` for the import: false with *why ("cannot open
// P: REASON", "cannot read P: it is a device", ...) when it can't be
// read, or is a device that is no terminal.
bool OpenProgram(const std::string& path, ProgramInput* program, std::string* why);

// The lines of the program as the import reads it: each ends at a line
// feed (a CR right before it makes no line of its own), a Ctrl-Z ends the
// file, the last line needs no line feed; `import` counts a line longer
// than the import's 249 characters once for every piece of 249 that it is
// read in. N words, which renumber the import's lines, count for nothing.
// The file held is read again from its start, unless its lines were
// counted on the way.
ProgramLines CountProgramLines(const ProgramInput& program);

// Why the import can't open what it was given, as the import opens it;
// empty when it can.
std::string WhyImportCannotOpen(const ProgramInput& program);

void CloseProgram(ProgramInput* program);
