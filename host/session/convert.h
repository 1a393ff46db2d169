// The converter: `xphost --import FILE.nc`, an import run as an operator
// would, with honest exit codes and a summary instead of the transcript.
#pragma once

#include "host/session/options.h"

// Exit codes of the converter.
enum : int {
  kExitDone = 0,     // the program was read to its end, the output written
  kExitFailed = 1,   // the input can't be read, or the output can't be written
  kExitUsage = 2,    // bad usage
  kExitStopped = 3,  // --stop-on-error: the import stopped at a bad line
};

int RunConverter(const CommandLine& line);
