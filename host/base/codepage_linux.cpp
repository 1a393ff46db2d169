// Code pages through glibc's iconv.
#include <iconv.h>

#include <cerrno>

#include "host/base/codepage.h"

std::string PlatformToUtf8(const std::string& bytes, const CodePageName& page) {
  iconv_t convert = iconv_open("UTF-8", page.iconv);
  if (convert == reinterpret_cast<iconv_t>(-1)) return CleanUtf8(bytes);
  std::string out;
  char room[256];
  char* in = const_cast<char*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    char* at = room;
    size_t free = sizeof room;
    size_t done = iconv(convert, &in, &left, &at, &free);
    out.append(room, static_cast<size_t>(at - room));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      AppendUtf8(&out, 0xFFFD);  // a byte the code page doesn't map, or one cut short
      ++in;
      --left;
      iconv(convert, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(convert);
  return out;
}
