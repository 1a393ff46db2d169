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
// directly, two digits at a time from its end, as vsnprintf would write it.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

int FormatDecimal(char* out, int value) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value)
                                 : static_cast<uint32_t>(value);
  // The digits from the bits: 1233 / 4096 is just above log10(2), so the
  // guess is the count or one more, which the power of ten tells.
  int bits = 32 - __builtin_clz(magnitude | 1);
  int guess = (bits * 1233) >> 12;
  int digits = guess + 1 - ((magnitude | 1) < kPowersOfTen[guess] ? 1 : 0);
  int length = (value < 0 ? 1 : 0) + digits;
  if (value < 0) out[0] = '-';
  char* at = out + length;
  *at = '\0';
  while (magnitude >= 100) {
    uint32_t pair = magnitude % 100;
    magnitude /= 100;
    at -= 2;
    memcpy(at, kDigitPairs + 2 * pair, 2);
  }
  if (magnitude >= 10) {
    memcpy(at - 2, kDigitPairs + 2 * magnitude, 2);
  } else {
    at[-1] = static_cast<char>('0' + magnitude);
  }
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
