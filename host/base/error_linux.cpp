// The host and the module share one runtime: a session error unwinds to
// the session runner, through module frames if need be.
#include "host/base/error.h"

[[noreturn]] void SessionErrorAtLine(int line, const std::string& message) {
  throw SessionFailure{line, message};
}
