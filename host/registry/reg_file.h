// The regedit export format, read and written. A file is written back as it
// came: in its encoding (UTF-16LE with a byte order mark, or 8-bit text),
// with its line ends and header, its comments, and every key and value the
// run left as they were, byte for byte; only the values that changed are
// written anew, in place, and new ones after their key's last value or in
// new keys at the end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/registry/image.h"

// A .reg file as read: its bytes, its lines, what it holds, and where each
// key and value of it stands.
struct RegFile {
  struct Lines {
    size_t first, last;  // indices into lineStarts
  };

  std::string bytes;
  bool utf16 = false;          // UTF-16LE with its byte order mark, else 8-bit text
  std::string lineEnd = "\n";  // the first line's: "\r\n" or "\n"
  bool hasHeader = false;      // false for a file of blank lines or none
  // Where each line starts in `bytes`; a line runs to the next one's start,
  // its line end included, and the last one to the end of the file.
  std::vector<size_t> lineStarts;
  // The keys and values in the order they first appear.
  RegistryImage image;
  // For each key of `image`: the last line of its last section that names
  // it or holds one of its values; for each of its values, the lines of the
  // last one of that name (a hex value may go on over several lines).
  std::vector<size_t> keyLast;
  std::vector<std::vector<Lines>> valueLines;
};

// Reading takes CRLF or LF, UTF-16LE with its byte order mark or 8-bit text
// (a UTF-8 byte order mark is passed over), hex:, hex(N):, dword: and
// string values; false with "line N: ..." for anything else.
bool ParseRegFile(const std::string& bytes, RegFile* file, std::string* error);
bool ParseRegFile(const std::string& bytes, RegistryImage* image, std::string* error);
// A new file: sorted, LF line ends, hex lines wrapped as regedit wraps them.
std::string FormatRegFile(const RegistryImage& image);
// The file with the values of `now` written in, into *out; false, with *out
// untouched, when every value of `now` is in the file as it is. A file
// without a header gets FormatRegFile (when `now` holds any value).
bool UpdatedRegFile(const RegFile& file, const RegistryImage& now, std::string* out);
