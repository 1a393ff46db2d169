#include "host/base/error.h"

namespace {

int errorLine = 0;

}  // namespace

void SetErrorLine(int line) { errorLine = line; }
int ErrorLine() { return errorLine; }

std::string ErrorText(int line, const std::string& message) {
  if (line <= 0) return "error: " + message;
  return "error: line " + std::to_string(line) + ": " + message;
}

[[noreturn]] void SessionError(const std::string& message) {
  SessionErrorAtLine(errorLine, message);
}
