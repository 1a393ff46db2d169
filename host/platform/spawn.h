// Runs this program again as a child process: the converter's batch hands
// each program to a child of its own, so that the drawings, their memory
// and a crash stay apart and every core is used.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
  int status = -1;      // the child's exit status; 128 + N when signal N ended it
  std::string errors;   // what it wrote on standard error
};

// Runs this program's own executable with `args` (without the program's
// name), its standard input and output on the null device, its standard
// error collected into run->errors. Returns when the child has ended; false
// with *why when it could not be started.
bool RunSelf(const std::vector<std::string>& args, ChildRun* run, std::string* why);
