// On Linux the module is linked into the host: attaching is a call of its
// library entry, as the Windows loader would make it.
#include "host/platform/loader.h"

#include <cstdint>

#include "shell/command_block.h"

namespace {

// The instance handle the module is given; any non-null token will do.
void* const kModuleInstance = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10000000));

enum : uint32_t { kProcessDetach = 0, kProcessAttach = 1 };

}  // namespace

void AttachModule() { ModuleEntry(kModuleInstance, kProcessAttach, nullptr); }

void DetachModule() { ModuleEntry(kModuleInstance, kProcessDetach, nullptr); }

void* ModuleInstance() { return kModuleInstance; }
