#include "host/session/file_kinds.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

struct Signature {
  const char* bytes;
  size_t size;
  const char* kind;
};

// The first bytes of formats people mistake for programs, or drop in
// the same folder.
const Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, "a PNG picture"},
    {"%PDF-", 5, "a PDF document"},
    {"PK\x03\x04", 4, "a ZIP archive"},
    {"\x1f\x8b", 2, "a gzip archive"},
    {"AutoCAD Binary DXF", 18, "a binary DXF drawing"},
    {"AC10", 4, "a DWG drawing"},
    {"\xff\xd8\xff", 3, "a JPEG picture"},
    {"GIF8", 4, "a GIF picture"},
    {"\x7f" "ELF", 4, "a program of the system"},
    {"MZ", 2, "a Windows program"},
};

// The lines of `head`, blanks around them taken away; the last one,
// which may be cut, left out.
std::vector<std::string> TrimmedLines(const std::string& head) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = head.find('\n', at)) != std::string::npos; at = end + 1) {
    size_t first = head.find_first_not_of(" \t\r", at);
    size_t last = head.find_last_not_of(" \t\r\n", end);
    lines.push_back(first < end && last >= first ? head.substr(first, last - first + 1) : "");
  }
  return lines;
}

// A text DXF starts with the group code 0 and SECTION, each on its line,
// after comments (group 999) that some writers put first.
bool StartsAsDxf(const std::string& head) {
  std::vector<std::string> lines = TrimmedLines(head);
  size_t at = 0;
  while (at + 1 < lines.size() && lines[at] == "999") at += 2;
  return at + 1 < lines.size() && lines[at] == "0" && lines[at + 1] == "SECTION";
}

}  // namespace

std::string KnownOtherKind(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  std::ifstream in(path, std::ios::binary);
  char bytes[256];
  if (!in) return std::string();
  std::string head(bytes, static_cast<size_t>(in.read(bytes, sizeof bytes).gcount()));
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.erase(0, 3);
  for (const Signature& signature : kSignatures) {
    if (head.compare(0, signature.size, signature.bytes, signature.size) == 0) {
      return signature.kind;
    }
  }
  return StartsAsDxf(head) ? "a DXF drawing" : std::string();
}
