// Attaching and detaching the module, as the system loader does.
#pragma once

// Calls the module's library entry with reason 1 (the module registers).
void AttachModule();
// Reason 0 (the module withdraws); on Windows the library is freed.
void DetachModule();
// The instance handle the module was attached with.
void* ModuleInstance();
