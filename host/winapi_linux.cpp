// The Windows functions the module calls, as the Linux host provides them.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "shell/winapi.h"

namespace {
// wsprintfA writes at most this many bytes, NUL included.
constexpr size_t kWsprintfLimit = 1024;


// The import formats a line number for every block: "%d" alone is written
// directly, as vsnprintf would write it.
int FormatDecimal(char* out, int value) {
  char digits[12];
  int n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value)
                                 : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  if (value < 0) out[length++] = '-';
  while (n > 0) out[length++] = digits[--n];
  out[length] = '\0';
  return length;
}

}  // namespace

extern "C" int wsprintfA(char* out, const char* format, ...) {
  va_list args;
  if (format[0] == '%' && format[1] == 'd' && format[2] == '\0') {
    va_start(args, format);
    int value = va_arg(args, int);
    va_end(args);
    return FormatDecimal(out, value);
  }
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
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    *p = static_cast<unsigned char>(c ^ (static_cast<unsigned>(c - 'a') < 26u ? 0x20 : 0));
  }
  return text;
}

extern "C" int XPCALL lstrlenA(const char* text) {
  return text ? static_cast<int>(strlen(text)) : 0;
}

extern "C" char* XPCALL lstrcpyA(char* out, const char* text) {
  return strcpy(out, text);
}
