// The converter: `xphost --import FILE.nc`, an import run as an operator
// would, with honest exit codes and a summary instead of the transcript.
#pragma once

#include "host/session/options.h"

int RunConverter(const CommandLine& line);
