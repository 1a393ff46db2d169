// The running command, shared by the dispatch and the input handling.
#pragma once

#include <string>

#include "shell/command_block.h"

bool CommandRunning();
// Calls a command's handler and checks what it returns.
void RunHandler(const std::string& name, CommandHandler handler);
