/*
 * Runs the program's own executable as a child and returns its exit code and its standard error
 * text. RunSelf joins the arguments into the single command line that Windows takes, quoted so
 * that the child's C runtime splits them back into the same list. It then reads the error pipe to
 * its end before waiting for the process, as a full pipe would block the child.
 */
#include "host/platform/spawn.h"

#include <windows.h>

namespace {

std::string LastErrorText() {
  char text[256] = {};
  // Read before FormatMessageA, which can set the last error itself.
  DWORD error = GetLastError();
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  std::string reason = text;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

// One argument as the C runtime's command-line parser reads it back:
// quoted, with the backslashes before a quote doubled.
void AppendQuoted(const std::string& arg, std::string* line) {
  if (!line->empty()) line->push_back(' ');
  // An empty argument needs the quotes too, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    *line += arg;
    return;
  }
  line->push_back('"');
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // For a\"b the one backslash before the quote becomes three, then the quote follows. Before
    // other characters backslashes stay as they are.
    line->append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line->push_back(c);
  }
  // Backslashes at the end are doubled so that the closing quote is not taken as escaped.
  line->append(2 * backslashes, '\\');
  line->push_back('"');
}

// Closes the handles it holds as it goes out of scope.
struct Handles {
  // The start values differ because CreateFileA reports failure with INVALID_HANDLE_VALUE, not
  // null.
  HANDLE read = nullptr, write = nullptr, null = INVALID_HANDLE_VALUE;
  ~Handles() {
    if (read) CloseHandle(read);
    if (write) CloseHandle(write);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  }
};

}  // namespace

bool RunSelf(const std::vector<std::string>& args, ChildRun* run, std::string* why) {
  char self[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  // A path that does not fit is cut and the buffer size returned, so a length of MAX_PATH counts
  // as failure.
  if (length == 0 || length >= MAX_PATH) {
    *why = "cannot find this program: " + LastErrorText();
    return false;
  }
  std::string line;
  AppendQuoted(self, &line);
  for (const std::string& arg : args) AppendQuoted(arg, &line);

  Handles handles;
  // Both pipe ends are created inheritable; the read end is then taken back, as only the parent
  // uses it.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  if (!CreatePipe(&handles.read, &handles.write, &inherited, 0) ||
      !SetHandleInformation(handles.read, HANDLE_FLAG_INHERIT, 0)) {
    *why = "no pipe for a child: " + LastErrorText();
    return false;
  }
  handles.null = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles.null;
  startup.hStdOutput = handles.null;
  startup.hStdError = handles.write;
  PROCESS_INFORMATION child = {};
  if (!CreateProcessA(self, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &child)) {
    *why = "cannot start a child: " + LastErrorText();
    return false;
  }
  CloseHandle(child.hThread);
  // With the parent's write end closed, ReadFile fails once the child's end is gone, which ends
  // the loop below.
  CloseHandle(handles.write);
  handles.write = nullptr;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(handles.read, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    run->errors.append(chunk, got);
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
  run->status = static_cast<int>(status);
  return true;
}
