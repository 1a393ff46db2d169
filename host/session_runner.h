// The session runner's inner side: the line table and the reading of lines,
// which the dialog engine shares (a modal dialog reads the lines that act
// in it itself).
#pragma once

#include <cstdint>
#include <string>

#include "host/session_words.h"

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

// The next line of the running session, echoed; false at the session's end.
bool NextSessionLine(SessionLine* line);
// Runs a line in the place it stands (in a dialog or not).
void RunSessionLine(const SessionLine& line, bool inDialog);
// The running session's current line (0 outside a session).
int CurrentLineNumber();
// Ends the session with the error given for another line than the current.
[[noreturn]] void SessionErrorAtLine(int line, const std::string& message);
