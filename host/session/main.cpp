// xphost: the stand-in host's runner. Replays the sessions given (exit 0; 1
// when a session can't be read or fails) or, with --import, converts an NC
// program (see convert.h); 2 on bad usage.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/base/failure.h"
#include "host/base/file.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/files/files.h"
#include "host/files/picture.h"
#include "host/platform/console.h"
#include "host/registry/registry.h"
#include "host/session/batch.h"
#include "host/session/convert.h"
#include "host/session/open_drawing.h"
#include "host/session/options.h"
#include "host/session/run_files.h"
#include "host/session/runner.h"

namespace {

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
  if (RunSessions(sessions) != nullptr) return kExitFailed;
  std::string error;
  if (!line.out.empty() && !SaveDrawing(line.out, SessionFileOptions().pictures, &error)) {
    Failure(error);
    return kExitFailed;
  }
  return kExitDone;
}

int Finish(int status, const CommandLine& line) {
  if (status != 0) MuteTranscript();
  HostDetach();
  std::string error;
  if (status == 0 && !line.registry.empty() && !SaveRegistryFile(line.registry, &error)) {
    Failure("registry file " + BaseName(line.registry) + ": " + error);
    status = kExitFailed;
  }
  FlushTranscript();
  return status;
}

// Session mode: the sessions in turn, the transcript on standard output, the
// registry file read at start and written back at exit.
int ReplaySessions(const CommandLine& line) {
  std::vector<Session> sessions;
  if (!ReadSessions(line.sessions, &sessions)) return kExitFailed;
  if (!LoadRegistry(line)) {
    FlushTranscript();
    return kExitFailed;
  }
  if (!HostAttach()) return Finish(kExitFailed, line);
  return Finish(RunAll(sessions, line), line);
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  CommandLine line;
  switch (ParseCommandLine(argc, argv, &line)) {
    case Parsed::kDone:
      return kExitDone;
    case Parsed::kUsage:
      return kExitUsage;
    case Parsed::kRun:
      break;
  }
  TakeSignalsForSaves();
  if (line.batchItem >= 0) TakeBatchItem(&line);
  if (int refused = ClaimRunFiles(line)) return refused;
  if (line.batchItem < 0 && !line.outDir.empty()) return RunBatch(line, argc, argv);
  SessionFileOptions().chordTolerance = line.chordTolerance;
  PictureOptions& pictures = SessionFileOptions().pictures;
  pictures.plain = line.plain;
  pictures.width = line.pictureWidth;
  pictures.height = line.pictureHeight;
  // A converted program's pictures are captioned with its name.
  if (!line.import.empty()) pictures.title = line.import == "-" ? "standard input" : BaseName(line.import);
  if (!line.open.empty()) pictures.title = BaseName(line.open);
  // The last net: whatever a run throws past its own handling ends it with
  // the transcript said so far, not an abort.
  try {
    if (!line.open.empty()) return RunOpenDrawing(line);
    return line.import.empty() ? ReplaySessions(line) : RunConverter(line);
  } catch (const std::exception& failure) {
    FlushTranscript();
    fprintf(stderr, "xphost: internal error: %s\n", ReasonOf(failure).c_str());
  } catch (...) {
    FlushTranscript();
    fprintf(stderr, "xphost: internal error: an unknown failure\n");
  }
  return kExitFailed;
}
