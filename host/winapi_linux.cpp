// The Windows functions the module calls, as the Linux host provides them.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shell/winapi.h"

namespace {
// wsprintfA writes at most this many bytes, NUL included.
constexpr size_t kWsprintfLimit = 1024;
}  // namespace

extern "C" int wsprintfA(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, kWsprintfLimit, format, args);
  va_end(args);
  if (n < 0) {
    out[0] = '\0';
    return 0;
  }
  return n < static_cast<int>(kWsprintfLimit) ? n
                                              : static_cast<int>(kWsprintfLimit) - 1;
}

extern "C" char* XPCALL CharUpperA(char* text) {
  for (char* p = text; *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return text;
}

extern "C" int XPCALL lstrlenA(const char* text) {
  return text ? static_cast<int>(strlen(text)) : 0;
}

extern "C" char* XPCALL lstrcpyA(char* out, const char* text) {
  return strcpy(out, text);
}
