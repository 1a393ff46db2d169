// The session runner: reads a session line by line, echoes each, runs it,
// and ends the session on the first error with `error: line N: ...`.
#include "host/session.h"

#include <vector>

#include "host/commands.h"
#include "host/dialogs.h"
#include "host/drawing.h"
#include "host/loader.h"
#include "host/messages.h"
#include "host/registry.h"
#include "host/session_error.h"
#include "host/session_runner.h"
#include "host/transcript.h"
#include "host/transcript_control.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// What a session error throws, caught by the runner. Module frames in
// between have nothing to clean up.
struct SessionFailure {
  int line;
  std::string message;
};

struct RunningSession {
  std::vector<std::string> lines;
  size_t next = 0;  // index of the next line to read
  int current = 0;  // number of the line last read
};

RunningSession* running = nullptr;
bool attached = false;

// A session saved by a Windows editor may start with a UTF-8 byte order mark.
void SplitLines(const std::string& text, std::vector<std::string>* lines) {
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t cut = (end > start && text[end - 1] == '\r') ? end - 1 : end;
    lines->push_back(text.substr(start, cut - start));
    start = end + 1;
  }
}

bool IsSkipped(const std::string& raw) {
  for (char c : raw) {
    if (c == ' ' || c == '\t') continue;
    return c == '#';
  }
  return true;
}

std::string ErrorText(int line, const std::string& message) {
  if (line <= 0) return "error: " + message;
  return "error: line " + std::to_string(line) + ": " + message;
}

void SayFailure(const SessionFailure& failure) { Say(ErrorText(failure.line, failure.message)); }

// After an error the open dialogs and the command that was running are
// given up; the drawing and the registry stay as they are.
void RecoverAfterError() {
  ResetDialogs();
  DropRunningCommand();
}

}  // namespace

int CurrentLineNumber() { return running ? running->current : 0; }

bool NextSessionLine(SessionLine* line) {
  if (!running) return false;
  while (running->next < running->lines.size()) {
    const std::string& raw = running->lines[running->next++];
    if (IsSkipped(raw)) continue;
    running->current = static_cast<int>(running->next);
    Say("> " + raw);
    line->raw = raw;
    line->number = running->current;
    std::string error;
    if (!SplitWords(raw, &line->words, &error)) SessionError("malformed line: " + error);
    return true;
  }
  return false;
}

[[noreturn]] void SessionErrorAtLine(int line, const std::string& message) {
#if defined(_WIN32)
  // Unwinding from the runner through the DLL's frames is not safe with two
  // static runtimes: end the process here, with the same transcript.
  Say(ErrorText(line, message));
  MuteTranscript();
  FlushTranscript();
  ExitProcess(1);
#else
  throw SessionFailure{line, message};
#endif
}

[[noreturn]] void SessionError(const std::string& message) {
  SessionErrorAtLine(CurrentLineNumber(), message);
}

int RunSessionText(const std::string& /*name*/, const std::string& text) {
  UnmuteTranscript();
  RunningSession session;
  SplitLines(text, &session.lines);
  RunningSession* outer = running;
  running = &session;
  int status = 0;
  try {
    SessionLine line;
    while (NextSessionLine(&line)) RunSessionLine(line, false);
    CheckAnswersUsed();
  } catch (const SessionFailure& failure) {
    SayFailure(failure);
    RecoverAfterError();
    status = 1;
  }
  ClearSessionAnswers();
  running = outer;
  return status;
}

bool HostAttach() {
  if (attached) return true;
  try {
    AttachModule();
  } catch (const SessionFailure& failure) {
    SayFailure(failure);
    return false;
  }
  attached = true;
  return true;
}

void HostDetach() {
  if (!attached) return;
  attached = false;
  try {
    DetachModule();
  } catch (const SessionFailure& failure) {
    SayFailure(failure);
  }
}

void ResetHostState() {
  ResetDrawing();
  ResetRegistry();
  ResetDialogs();
  ResetCommandState();
  ClearSessionAnswers();
}
