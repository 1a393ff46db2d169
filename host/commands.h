// Command registration and dispatch, requests for input, keys and drawing
// aids: the host's side of a running command.
#pragma once

#include "host/session_words.h"

// Whether the module's registration is in force.
bool ModuleRegistered();
// No command running and no request open (after a session error).
void DropRunningCommand();
// As at start: no command, keys released, ortho off, origin not traced.
void ResetCommandState();
// `trace on` also says the cursor origin that the module sets.
void SetOriginTrace(bool on);

// Session lines.
bool RunEventLine(const SessionLine& line);
bool RunCommandLine(const SessionLine& line);
bool RunTypeLine(const SessionLine& line);
bool RunPointLine(const SessionLine& line);
bool RunMoveLine(const SessionLine& line);
bool RunSelectLine(const SessionLine& line);
bool RunEndLine(const SessionLine& line);
bool RunCancelLine(const SessionLine& line);
bool RunHoldLine(const SessionLine& line);
bool RunReleaseLine(const SessionLine& line);
bool RunOrthoLine(const SessionLine& line);
