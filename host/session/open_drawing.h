// The converter for drawings: `xphost --open FILE.dxf --out FILE.svg`, as
// `open` and `save` do in a session; with --explode, every curve of it
// exploded by EXPL on the way, with the explode settings of --registry.
#pragma once

#include "host/session/options.h"

int RunOpenDrawing(const CommandLine& line);
