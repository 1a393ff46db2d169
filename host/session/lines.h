// The session language: one table of line kinds, each with its handler.
#pragma once

#include <cstdint>
#include <string>

#include "host/session/words.h"

enum : uint8_t {
  kAtTop = 1,     // outside a dialog
  kInDialog = 2,  // while a modal dialog is open
};

// Runs one line; false when the line is malformed (the runner then names
// the line's expected form).
typedef bool (*LineAction)(const SessionLine& line);

struct LineKind {
  const char* word;
  LineAction run;
  uint8_t places;
  const char* usage;
};

// Runs a line in the place it stands (in a dialog or not).
void RunSessionLine(const SessionLine& line, bool inDialog);

// The handlers, by the room they drive.
// Drawing, registry and output (lines.cpp).
bool RunHostkeyLine(const SessionLine& line);
bool RunRegistryLine(const SessionLine& line);
// Commands, input, keys and queued answers (lines_input.cpp).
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
bool RunFileLine(const SessionLine& line);
bool RunAnswerLine(const SessionLine& line);
bool RunColorpickLine(const SessionLine& line);
// Dialogs (lines_dialogs.cpp).
bool RunSetLine(const SessionLine& line);
bool RunCheckLine(const SessionLine& line);
bool RunChooseLine(const SessionLine& line);
bool RunPickLine(const SessionLine& line);
bool RunClickLine(const SessionLine& line);
bool RunShowLine(const SessionLine& line);
