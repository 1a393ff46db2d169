// What the information entry shows: the module's name, its version, the
// host it needs and a line for each command.
#pragma once

#include <cstdint>

// Shows the information lines in the host's "IDD_DLGSABOUT" dialog, run
// with `moduleInstance` as every dialog of the module is; returns 0.
int32_t ShowInfoLines(void* moduleInstance);
