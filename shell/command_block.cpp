#include "shell/command_block.h"

#include "dialogs/settings_dialogs.h"
#include "shell/host.h"
#include "shell/module_info.h"
#include "shell/settings_storage.h"

namespace {

// The command names, each NUL-terminated; an empty name ends the list.
constexpr char commandNames[] = "ISO\0ISOM\0NCPOINT\0ISOOPT\0EXPL\0EXPLOPT\0";

// The names before the empty one.
constexpr size_t CountNames(const char* names) {
  size_t count = 0;
  for (; *names != '\0'; ++count) {
    while (*names != '\0') ++names;
    ++names;
  }
  return count;
}

const CommandHandler commandHandlers[] = {
    ShowModuleInfo, IsoCmd, IsomCmd,    NcPointCmd,
    IsoOptCmd,      ExplCmd, ExplOptCmd, nullptr,
};
static_assert(sizeof(commandHandlers) / sizeof(commandHandlers[0]) ==
                  1 + CountNames(commandNames) + 1,
              "the information entry, a handler a name, then null");

constexpr uint32_t kHostWord = 0xF000;

// 1 until the first event 12 has loaded the settings; never set again.
uint8_t firstEventPending = 1;

constexpr int32_t kEventSettingsReady = 12;

enum : uint32_t {
  kProcessDetach = 0,
  kProcessAttach = 1,
};

CommandBlock commandBlock = {
    0, commandNames, commandHandlers, 0, HostEventHook, 0, kHostWord,
    nullptr, kMinHostVersion, 0, 0, kMinHostVersion, nullptr, {},
};

}  // namespace

int32_t ModuleEntry(void* instance, uint32_t reason, void* /*reserved*/) {
  if (reason == kProcessAttach) {
    commandBlock.moduleInstance = instance;
    XPRegCmd(&commandBlock);
  } else if (reason == kProcessDetach) {
    XPUnregCmd(&commandBlock);
  }
  return 1;
}

void XPCALL HostEventHook(int32_t code) {
  if (code != kEventSettingsReady || !firstEventPending) return;
  firstEventPending = 0;
  LoadSettings();
}

// The three entries that show a dialog hand it the instance that attach
// stored, as XPDlog takes it with every dialog of the module.
int32_t XPCALL ShowModuleInfo(void) {
  return ShowInfoLines(commandBlock.moduleInstance);
}

int32_t XPCALL IsoOptCmd(void) { return EditImportOptions(commandBlock.moduleInstance); }

int32_t XPCALL ExplOptCmd(void) { return EditExplodeOptions(commandBlock.moduleInstance); }
