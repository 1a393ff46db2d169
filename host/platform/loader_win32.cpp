// On Windows the module is the DLL beside the runner: LoadLibrary attaches
// it (the system calls its entry with reason 1), FreeLibrary detaches it.
// Right after the attach the runner starts one thread and waits for its end,
// so that the system also calls the entry with thread attach (2) and thread
// detach (3), as it does in a host that starts threads of its own. The
// transcript says nothing of those two calls.
#include <windows.h>

#include <string>

#include "host/base/error.h"
#include "host/platform/loader.h"

namespace {

const char kModuleFile[] = "ncxp.dll";
const char kCannotLoad[] = "cannot load ";
const char kCannotStartThread[] = "cannot start a thread";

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

std::string LastError() { return " (error " + std::to_string(GetLastError()) + ")"; }

// The thread does nothing: the system's notifications of its start and end
// are what it is for.
DWORD WINAPI IdleThread(LPVOID) { return 0; }

// Starts the thread and returns once it has ended, so that both thread
// notifications have reached the module. False when no thread could start.
bool RunIdleThread() {
  HANDLE thread = CreateThread(nullptr, 0, IdleThread, nullptr, 0, nullptr);
  if (!thread) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

}  // namespace

void AttachModule() {
  std::string path = ModulePath();
  module = LoadLibraryA(path.c_str());
  if (!module) SessionError(kCannotLoad + path + LastError());
  if (RunIdleThread()) return;
  std::string error = kCannotStartThread + LastError();
  DetachModule();  // the attach failed: the module withdraws at once
  SessionError(error);
}

void DetachModule() {
  if (module) FreeLibrary(module);
  module = nullptr;
}

void* ModuleInstance() { return module; }
