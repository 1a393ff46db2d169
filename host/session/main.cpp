// xphost: the stand-in host's runner. Replays the sessions given (exit 0, 1
// after a session error) or, with --import, converts an NC program (see
// convert.h); 2 on bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/files/files.h"
#include "host/files/picture.h"
#include "host/registry/registry.h"
#include "host/session/convert.h"
#include "host/session/options.h"
#include "host/session/runner.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct Session {
  std::string name;
  std::string text;
};

bool ReadSession(const std::string& name, Session* session) {
  session->name = name;
  std::string reason;
  if (ReadSessionFile(name, &session->text, &reason)) return true;
  fprintf(stderr, "xphost: cannot read session %s: %s\n", name.c_str(), reason.c_str());
  return false;
}

// A failure outside the session lines: said on stderr and last in the
// transcript.
void Failure(const std::string& message) {
  fprintf(stderr, "xphost: %s\n", message.c_str());
  Say("error: " + message);
}

bool LoadRegistry(const CommandLine& line) {
  if (line.registry.empty()) return true;
  std::string error;
  if (LoadRegistryFile(line.registry, &error)) return true;
  Failure("registry file " + BaseName(line.registry) + ", " + error);
  return false;
}

int RunAll(const std::vector<Session>& sessions, const CommandLine& line) {
  for (const Session& session : sessions) {
    if (RunSessionText(session.name, session.text) != 0) return 1;
  }
  std::string error;
  if (!line.out.empty() && !SaveDrawing(line.out, SessionFileOptions().pictures, &error)) {
    Failure(error);
    return 1;
  }
  return 0;
}

int Finish(int status, const CommandLine& line) {
  if (status != 0) MuteTranscript();
  HostDetach();
  std::string error;
  if (status == 0 && !line.registry.empty() && !SaveRegistryFile(line.registry, &error)) {
    Failure("registry file " + BaseName(line.registry) + ": " + error);
    status = 1;
  }
  FlushTranscript();
  return status;
}

// Session mode: the sessions in turn, the transcript on standard output, the
// registry file read at start and written back at exit.
int RunSessions(const CommandLine& line) {
  std::vector<Session> sessions;
  for (const std::string& name : line.sessions) {
    sessions.emplace_back();
    if (!ReadSession(name, &sessions.back())) return kExitUsage;
  }
  if (!LoadRegistry(line)) {
    FlushTranscript();
    return 1;
  }
  if (!HostAttach()) return Finish(1, line);
  return Finish(RunAll(sessions, line), line);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The transcript is the same bytes on every runner: no CR before LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  CommandLine line;
  switch (ParseCommandLine(argc, argv, &line)) {
    case Parsed::kDone:
      return kExitDone;
    case Parsed::kUsage:
      return kExitUsage;
    case Parsed::kRun:
      break;
  }
  SessionFileOptions().chordTolerance = line.chordTolerance;
  PictureOptions& pictures = SessionFileOptions().pictures;
  pictures.plain = line.plain;
  pictures.width = line.pictureWidth;
  pictures.height = line.pictureHeight;
  // A converted program's pictures are captioned with its name.
  if (!line.import.empty()) pictures.title = BaseName(line.import);
  return line.import.empty() ? RunSessions(line) : RunConverter(line);
}
