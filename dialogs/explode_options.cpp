// Placeholder until the command is built: it ends at once.
#include "shell/command_block.h"
#include "shell/host.h"

int32_t XPCALL ExplOptCmd(void) { return CmdEnd(); }
