// The running command, shared by the dispatch and the input handling.
#pragma once

#include <string>

#include "shell/command_block.h"

// Command names are typed as the operator likes: case does not matter.
bool SameCommandName(const std::string& a, const std::string& b);
bool CommandRunning();
// A request of the running command waits for input.
bool InputOpen();
// Calls a command's handler and checks what it returns.
void RunHandler(const std::string& name, CommandHandler handler);
