// Ending a session on something a real host would notice or refuse.
#pragma once

#include <string>

// What a session error throws on Linux; the session runner catches it.
// Module frames in between have nothing to clean up.
struct SessionFailure {
  int line;
  std::string message;
};

// Stops the running session with `error: line N: MESSAGE` and exit status 1,
// N being the line that runs. On Linux it unwinds to the session runner,
// through module frames if need be; the Windows runner, whose module has a
// runtime of its own, says the error and ends the process where it is.
[[noreturn]] void SessionError(const std::string& message);
// The same, naming another line than the one that runs.
[[noreturn]] void SessionErrorAtLine(int line, const std::string& message);

// The line that runs, which SessionError names (0 outside a session). The
// runner sets it as it reads each line.
void SetErrorLine(int line);
int ErrorLine();

// `error: line N: MESSAGE`, or `error: MESSAGE` for line 0.
std::string ErrorText(int line, const std::string& message);
