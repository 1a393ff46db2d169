// On Windows the module is the DLL beside the runner: LoadLibrary attaches
// it (the system calls its entry with reason 1), FreeLibrary detaches it.
#include <windows.h>

#include <string>

#include "host/loader.h"
#include "host/session_error.h"

namespace {

const char kModuleFile[] = "ncxp.dll";

HMODULE module = nullptr;

// The DLL's path: the folder of the running program, then the file name.
std::string ModulePath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n < MAX_PATH ? n : 0);
  size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  return folder + kModuleFile;
}

}  // namespace

void AttachModule() {
  std::string path = ModulePath();
  module = LoadLibraryA(path.c_str());
  if (!module) {
    SessionError("cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
  }
}

void DetachModule() {
  if (module) FreeLibrary(module);
  module = nullptr;
}

void* ModuleInstance() { return module; }
