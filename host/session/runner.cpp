// The session runner: reads a session line by line, echoes each, runs it,
// and ends the session on the first error with `error: line N: ...`. While
// a modal dialog is open, the dialog takes the session's lines from it.
#include "host/session/runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "host/base/error.h"
#include "host/base/file.h"
#include "host/base/transcript.h"
#include "host/commands/commands.h"
#include "host/dialogs/dialogs.h"
#include "host/drawing/drawing.h"
#include "host/platform/loader.h"
#include "host/registry/registry.h"
#include "host/session/lines.h"

namespace {

// One session's lines, read in turn; also the acts of the dialogs it opens.
class RunningSession : public DialogActs {
 public:
  explicit RunningSession(const std::string& text) { SplitLines(text); }

  // The next line that is not blank or a comment, echoed; false at the end.
  bool NextLine(SessionLine* line) {
    while (next_ < lines_.size()) {
      const std::string& raw = lines_[next_++];
      if (IsSkipped(raw)) continue;
      SetErrorLine(static_cast<int>(next_));
      Say("> " + raw);
      line->raw = raw;
      line->number = static_cast<int>(next_);
      std::string error;
      if (!SplitWords(raw, &line->words, &error)) SessionError("malformed line: " + error);
      return true;
    }
    return false;
  }

  bool Next(std::string* keyword) override {
    if (!NextLine(&act_)) return false;
    bool plain = !act_.words.empty() && !act_.words[0].quoted;
    *keyword = plain ? act_.words[0].text : std::string();
    return true;
  }

  void Run() override { RunSessionLine(act_, true); }

 private:
  // A session saved by a Windows editor may start with a UTF-8 byte order
  // mark.
  void SplitLines(const std::string& text) {
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      size_t cut = (end > start && text[end - 1] == '\r') ? end - 1 : end;
      lines_.push_back(text.substr(start, cut - start));
      start = end + 1;
    }
  }

  static bool IsSkipped(const std::string& raw) {
    for (char c : raw) {
      if (c == ' ' || c == '\t') continue;
      return c == '#';
    }
    return true;
  }

  std::vector<std::string> lines_;
  size_t next_ = 0;  // index of the next line to read
  SessionLine act_;  // the dialog act read last
};

struct Runner {
  RunningSession* running = nullptr;
  bool attached = false;
  std::string lastError;
};

Runner runner;

void SayFailure(const SessionFailure& failure) {
  runner.lastError = ErrorText(failure.line, failure.message);
  Say(runner.lastError);
}

// After an error the open dialogs and the command that was running are
// given up; the drawing and the registry stay as they are.
void RecoverAfterError() {
  ResetDialogs();
  DropRunningCommand();
}

}  // namespace

bool ReadSessionFile(const std::string& name, std::string* text, std::string* reason) {
  if (name == "-") return ReadStandardInput(kMaxSessionBytes, text, reason);
  switch (ReadWholeFile(name, kMaxSessionBytes, text, reason)) {
    case ReadResult::kRead:
      return true;
    case ReadResult::kMissing:
      *reason = std::strerror(ENOENT);
      return false;
    case ReadResult::kFailed:
      break;
  }
  return false;
}

bool ReadSessions(const std::vector<std::string>& names, std::vector<Session>* sessions) {
  for (const std::string& name : names) {
    Session session{name, std::string()};
    std::string reason;
    if (!ReadSessionFile(name, &session.text, &reason)) {
      fprintf(stderr, "xphost: cannot read session %s: %s\n", name.c_str(), reason.c_str());
      return false;
    }
    sessions->push_back(std::move(session));
  }
  return true;
}

const Session* RunSessions(const std::vector<Session>& sessions) {
  for (const Session& session : sessions) {
    if (RunSessionText(session.name, session.text) != 0) return &session;
  }
  return nullptr;
}

int RunSessionText(const std::string& /*name*/, const std::string& text) {
  UnmuteTranscript();
  RunningSession session(text);
  RunningSession* outer = runner.running;
  int outerLine = outer ? ErrorLine() : 0;
  runner.running = &session;
  SetDialogActs(&session);
  SetErrorLine(0);
  int status = 0;
  try {
    SessionLine line;
    while (session.NextLine(&line)) RunSessionLine(line, false);
    CheckAnswersUsed();
  } catch (const SessionFailure& failure) {
    SayFailure(failure);
    RecoverAfterError();
    status = 1;
  } catch (const std::bad_alloc&) {
    // An allocation outside the drawing's store (which says so itself).
    ReleaseMemoryReserve();
    SayFailure(SessionFailure{ErrorLine(), OutOfMemoryText()});
    RecoverAfterError();
    status = 1;
  }
  ClearSessionAnswers();
  runner.running = outer;
  SetDialogActs(outer);
  SetErrorLine(outerLine);
  return status;
}

std::string LastSessionError() { return runner.lastError; }

bool HostAttach() {
  if (runner.attached) return true;
  try {
    AttachModule();
  } catch (const SessionFailure& failure) {
    SayFailure(failure);
    return false;
  }
  runner.attached = true;
  return true;
}

void HostDetach() {
  if (!runner.attached) return;
  runner.attached = false;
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

FileOptions& SessionFileOptions() {
  static FileOptions options;
  return options;
}
