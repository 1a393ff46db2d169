// The dialog engine: templates by name, bound controls with a shown state
// of their own, and the session lines that act in an open dialog.
#pragma once

#include <string>

#include "host/session_words.h"

// The name of the dialog the lines act in; empty when none is open.
std::string OpenDialogName();
// Drops every dialog (after a session error, or for a new host state).
void ResetDialogs();

bool RunSetLine(const SessionLine& line);
bool RunCheckLine(const SessionLine& line);
bool RunChooseLine(const SessionLine& line);
bool RunPickLine(const SessionLine& line);
bool RunClickLine(const SessionLine& line);
bool RunShowLine(const SessionLine& line);
