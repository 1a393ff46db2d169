// The Windows loader's entry into the library.
#include <windows.h>

#include "shell/command_block.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                               LPVOID reserved) {
  return ModuleEntry(instance, reason, reserved);
}
