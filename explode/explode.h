// The EXPL command's entries besides its handler (ExplCmd, in
// shell/command_block.h), which the host calls back.
#pragma once

#include <cstdint>

#include "records/entities.h"
#include "shell/callconv.h"

// The completion of the selection request: with `cancelled` 0, sets one
// undo mark and explodes every selected object; then ends the command.
// Returns what CmdEnd returns.
int32_t XPCALL ExplObjectsSelected(int32_t cancelled, int32_t unused1,
                                   int32_t unused2);
// The scan callback for one selected object; always 0.
int32_t XPCALL ExplodeEntity(int32_t unused, EntityHeader* object,
                             void* userData);
