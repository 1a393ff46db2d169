// What the module's words can't say, appended after the import beside the
// module's own entity of the block: the same colour, layer and line style.
#pragma once

#include <vector>

#include "host/dialect/translate.h"

// `extras` in the order of their moves. The import's lines and arcs are
// its moves, one a block, in the order of the blocks; a move whose entity
// is not a line (the import stopped before it) is left as it is.
void AppendBlockExtras(const std::vector<BlockExtras>& extras);
