// Running sessions inside the host process: for the runner, the tests and
// the fuzzers. The transcript goes where CaptureTranscript sends it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/files/files.h"

// A session file larger than this is refused rather than read.
constexpr size_t kMaxSessionBytes = size_t(256) << 20;
// The text of a session file, or of standard input for "-". False with the
// reason: a missing file, a folder, more than kMaxSessionBytes (as from a
// device without end).
bool ReadSessionFile(const std::string& name, std::string* text, std::string* reason);

// A session read whole before anything runs.
struct Session {
  std::string name;  // the file, "-" for standard input
  std::string text;
};
// The session files named, in turn. False when one can't be read, said on
// standard error (`xphost: cannot read session NAME: REASON`), and nothing
// after it is read.
bool ReadSessions(const std::vector<std::string>& names, std::vector<Session>* sessions);

// Attaches the module, as the loader does at start (once per process; later
// calls do nothing). False, with the error said, when the registration
// failed the host's checks.
bool HostAttach();
// Runs a session given as text: 0 when every line ran, 1 after a session
// error (its `error: line N: ...` said last). The module stays attached.
int RunSessionText(const std::string& name, const std::string& text);
// Runs the sessions in turn up to the first that fails: that one, or
// nullptr when every one ran.
const Session* RunSessions(const std::vector<Session>& sessions);
// The error line of the last session that failed (`error: line N: ...`),
// empty when none has.
std::string LastSessionError();
// Where a session's `save FILE` would write over a file of the run (one it
// reads or writes back), the function that names it ("the session
// s.session"; empty for none): set by the program that knows the run's
// files, and by default none.
void SetRunFileAt(std::string (*runFileAt)(const std::string& path));
// Detaches the module (reason 0), as at exit.
void HostDetach();
// A new drawing, an empty registry, the default host key, no queued
// answers, no key held, ortho off, no command or dialog open.
void ResetHostState();

// What the sessions' `open` and `save` lines and the runner's --out read
// and write drawings with; main fills it from the command line.
struct FileOptions {
  double chordTolerance = 0;  // as OpenDxf takes it
  PictureOptions pictures;
};
FileOptions& SessionFileOptions();
