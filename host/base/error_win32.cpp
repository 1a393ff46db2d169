// The runner and ncxp.dll each have a static runtime of their own, and
// unwinding from the runner through the DLL's frames is not safe with two:
// a session error ends the process where it is raised, with the same
// transcript (or on standard error, when the transcript is kept hidden).
#include <windows.h>

#include <cstdio>

#include "host/base/error.h"
#include "host/base/transcript.h"

[[noreturn]] void SessionErrorAtLine(int line, const std::string& message) {
  Say(ErrorText(line, message));
  if (TranscriptHidden()) fprintf(stderr, "xphost: %s\n", ErrorText(line, message).c_str());
  MuteTranscript();
  FlushTranscript();
  ExitProcess(1);
}
