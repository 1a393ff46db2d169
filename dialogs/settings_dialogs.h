// The two settings dialogs, ISOOPT's and EXPLOPT's. Each runs modally with
// a template of the module's own, which the host finds in the resources of
// `moduleInstance`, and ends the command: returns what CmdEnd returned.
#pragma once

#include <cstdint>

// "Iso options": edits importOptions in place; OK stores it, any other end
// puts back what was there before.
int32_t EditImportOptions(void* moduleInstance);

// "Explode options": edits a copy of explodeOptions; OK takes the copy over
// and stores it.
int32_t EditExplodeOptions(void* moduleInstance);
