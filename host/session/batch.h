// Several programs converted at once: `xphost --import a.nc b.nc --out-dir
// OUT --format png,dxf`. Each program is converted by a child process of
// its own, as `xphost --import a.nc --out OUT/a.png` would convert it, so
// that at most -j drawings are in memory at a time and one program's
// failure, or crash, is that program's alone.
#pragma once

#include <cstdint>

#include "host/session/options.h"

// The batch: the children's summaries in the order of the programs, then
// the totals; the worst of their exit statuses.
int RunBatch(const CommandLine& line, int argc, char** argv);

// In a child: the program of its --batch-item and the outputs for it.
void TakeBatchItem(CommandLine* line);

// In a child, after its summary: the figures the batch totals, in a line of
// its own that the batch takes away.
void SayBatchFigures(uint64_t entities, const std::string& report);
