// The registration record the module hands to the host on attach.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/callconv.h"

// A command handler: returns exactly what the host call it ended with
// returned (CmdEnd, or ReqData when input stays open). The information entry
// in slot 0 has the same form and returns 0.
typedef int32_t(XPCALL* CommandHandler)(void);
// The host reports its events here.
typedef void(XPCALL* EventHook)(int32_t code);

#pragma pack(push, 1)

// CommandBlock, 88 bytes of 22 little-endian words:
//   OFF SIZE FIELD            VALUE
//    0   4   reserved         0
//    4   4   commandNames     the names list, each NUL-terminated, then ""
//    8   4   commandHandlers  the handler table: slot 0 the information
//                             entry, slot n+1 the n-th name, then null
//   12   4   reserved         0
//   16   4   eventHook        HostEventHook
//   20   4   reserved         0
//   24   4   hostWord         0xF000, the host's; never read
//   28   4   moduleInstance   0, then the module's instance handle
//   32   4   minHostVersion   603: host 6.03 or later
//   36   4   reserved         0
//   40   4   hostVersion      filled in by the host
//   44   4   minHostVersion2  603
//   48   4   hostWindow       filled in by the host
//   52  36   reserved         nine words 0
struct CommandBlock {
  uint32_t reserved0;
  const char* commandNames;
  const CommandHandler* commandHandlers;
  uint32_t reserved12;
  EventHook eventHook;
  uint32_t reserved20;
  uint32_t hostWord;
  void* moduleInstance;
  uint32_t minHostVersion;
  uint32_t reserved36;
  uint32_t hostVersion;
  uint32_t minHostVersion2;
  void* hostWindow;
  uint32_t reserved52[9];
};
static_assert(sizeof(CommandBlock) == 88, "CommandBlock is 88 bytes");
static_assert(offsetof(CommandBlock, eventHook) == 16, "eventHook at 16");
static_assert(offsetof(CommandBlock, moduleInstance) == 28, "instance at 28");
static_assert(offsetof(CommandBlock, hostVersion) == 40, "hostVersion at 40");
static_assert(offsetof(CommandBlock, hostWindow) == 48, "hostWindow at 48");

#pragma pack(pop)

// The version of the module's commands, as the information entry prints it.
#define XP_MODULE_VERSION_TEXT "2.01b"

// The oldest host the module runs on: as the information entry prints it,
// and in hundredths as the command block tells the host.
#define XP_MIN_HOST_VERSION_TEXT "6.03"

// The hundredths of a version written "M.mm".
constexpr uint32_t VersionHundredths(const char* text) {
  uint32_t whole = 0;
  while (*text != '.') whole = whole * 10 + static_cast<uint32_t>(*text++ - '0');
  return whole * 100 + static_cast<uint32_t>(text[1] - '0') * 10 +
         static_cast<uint32_t>(text[2] - '0');
}

constexpr uint32_t kMinHostVersion = VersionHundredths(XP_MIN_HOST_VERSION_TEXT);
static_assert(kMinHostVersion == 603, "host 6.03 or later");

// The library entry: reason 1 attaches (stores the instance in the
// module's one CommandBlock, registers it), 0 detaches (withdraws it), 2
// and 3 (threads) do nothing. Returns 1. The record stays the shell's own:
// the entries that show a dialog are handed the instance from it.
int32_t ModuleEntry(void* instance, uint32_t reason, void* reserved);

// The event hook: the first event 12 loads both settings records.
void XPCALL HostEventHook(int32_t code);
// The information entry: shows the information lines; returns 0.
int32_t XPCALL ShowModuleInfo(void);

// The six command handlers, in the order of the names list.
int32_t XPCALL IsoCmd(void);
int32_t XPCALL IsomCmd(void);
int32_t XPCALL NcPointCmd(void);
int32_t XPCALL IsoOptCmd(void);
int32_t XPCALL ExplCmd(void);
int32_t XPCALL ExplOptCmd(void);
