// Ending a session on something a real host would notice or refuse.
#pragma once

#include <string>

// Stops the running session with `error: line N: MESSAGE` and exit status 1.
// It unwinds to the session runner, through module frames if need be.
[[noreturn]] void SessionError(const std::string& message);
