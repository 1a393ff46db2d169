// Code pages through the system's conversion.
#include <windows.h>

#include <vector>

#include "host/base/codepage.h"

std::string PlatformToUtf8(const std::string& bytes, const CodePageName& page) {
  if (bytes.empty()) return bytes;
  int size = static_cast<int>(bytes.size());
  int wide = MultiByteToWideChar(page.windows, 0, bytes.data(), size, nullptr, 0);
  if (wide <= 0) return CleanUtf8(bytes);
  std::vector<wchar_t> units(static_cast<size_t>(wide));
  MultiByteToWideChar(page.windows, 0, bytes.data(), size, units.data(), wide);
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned long code = units[i];
    bool pair = code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() &&
                units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
    if (pair) code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    AppendUtf8(&out, code);
  }
  return out;
}
