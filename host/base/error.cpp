#include "host/base/error.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>

#include "host/base/transcript.h"
#endif

namespace {

int errorLine = 0;

}  // namespace

void SetErrorLine(int line) { errorLine = line; }
int ErrorLine() { return errorLine; }

std::string ErrorText(int line, const std::string& message) {
  if (line <= 0) return "error: " + message;
  return "error: line " + std::to_string(line) + ": " + message;
}

[[noreturn]] void SessionErrorAtLine(int line, const std::string& message) {
#if defined(_WIN32)
  // Unwinding from the runner through the DLL's frames is not safe with two
  // static runtimes: end the process here, with the same transcript (or on
  // standard error, when the transcript is kept hidden).
  Say(ErrorText(line, message));
  if (TranscriptHidden()) fprintf(stderr, "xphost: %s\n", ErrorText(line, message).c_str());
  MuteTranscript();
  FlushTranscript();
  ExitProcess(1);
#else
  throw SessionFailure{line, message};
#endif
}

[[noreturn]] void SessionError(const std::string& message) {
  SessionErrorAtLine(errorLine, message);
}
