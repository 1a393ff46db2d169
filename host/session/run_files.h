// The files a run names on its command line, claimed before anything runs:
// no file it writes is one it also reads or writes under another name, and
// the registry file, where the run may write it back, is locked against
// another run that may do the same.
#pragma once

#include "host/session/options.h"

// 0 when the run may go on; otherwise its exit status, the reason said on
// standard error: kExitUsage when a file the run writes (--out; --registry
// in session mode, or with --save-registry) is the same file as another it
// names, by identity and not by name (a link, a hard link); kExitFailed
// when another run keeps the registry file too long. A file read twice is
// no conflict. A session's `save` lines are held to the same from here on
// (SetRunFileAt). From here on, what a save does besides its file (stale
// temporary files removed) is said on standard error.
int ClaimRunFiles(const CommandLine& line);
