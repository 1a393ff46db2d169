#include "host/files/picture_titles.h"

#include <emmintrin.h>

#include <algorithm>
#include <charconv>

#include "host/drawing/sources.h"

namespace {

// A title shows at most this many bytes of its line, then "...": a file
// whose line ends the import doesn't count as such would give each of its
// entities the whole file.
constexpr size_t kMostLineBytes = 200;
// The program's lines read at a time where the writer holds none of a
// title's (BlockTitles::Hold readies the rest).
constexpr uint32_t kWindowLines = 256;

// Whether the bytes are well-formed UTF-8, as an XML reader takes it: no
// overlong forms, surrogates or code points beyond U+10FFFF. Each lead
// byte names its continuation bytes and the range of the first of them.
bool WellFormedUtf8(const char* bytes, size_t length) {
  struct Lead {
    unsigned char from, to;      // lead bytes
    size_t more;                 // continuation bytes
    unsigned char least, most;   // the first continuation byte
  };
  static const Lead kLeads[] = {
      {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
      {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
  };
  auto byte = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (size_t i = 0; i < length; ++i) {
    if (byte(i) < 0x80) continue;
    const Lead* lead = nullptr;
    for (const Lead& l : kLeads) {
      if (l.from <= byte(i) && byte(i) <= l.to) lead = &l;
    }
    if (!lead || lead->more >= length - i) return false;
    if (byte(i + 1) < lead->least || byte(i + 1) > lead->most) return false;
    for (size_t k = 2; k <= lead->more; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
    }
    i += lead->more;
  }
  return true;
}

// Whether a byte of a line stands in XML text as it is.
bool Plain(unsigned char c, bool utf8) {
  return (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>') || (c >= 0x80 && utf8);
}

// How many bytes from the first are Plain(c, false): printable ASCII,
// nothing to escape. Sixteen at a time: a byte below 0x20 or from 0x80 on
// is below 0x20 as a signed one.
size_t PlainAsciiLength(const char* bytes, size_t length) {
  size_t plain = 0;
  for (; plain + 16 <= length; plain += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + plain));
    __m128i odd = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('>')))));
    int mask = _mm_movemask_epi8(odd);
    if (mask != 0) return plain + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  while (plain < length && Plain(static_cast<unsigned char>(bytes[plain]), false)) ++plain;
  return plain;
}

// A program's line as XML text: UTF-8 as it is where it is well formed,
// else each byte read as Latin-1; control characters become blanks.
void AppendLineText(std::string* out, const char* bytes, size_t length) {
  if (PlainAsciiLength(bytes, length) == length) {  // a program's usual line
    out->append(bytes, length);
    return;
  }
  bool utf8 = WellFormedUtf8(bytes, length);
  for (size_t i = 0; i < length; ++i) {
    // A run of bytes that stand as they are, in one go.
    size_t run = i;
    while (run < length && Plain(static_cast<unsigned char>(bytes[run]), utf8)) ++run;
    out->append(bytes + i, run - i);
    if (run == length) break;
    i = run;
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out->push_back(' ');
        } else if (c < 0x80 || utf8) {
          out->push_back(static_cast<char>(c));
        } else {
          out->push_back(static_cast<char>(0xC0 | (c >> 6)));
          out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
  }
}

}  // namespace

BlockTitles::BlockTitles() : any_(HaveEntitySources()) {}

const std::string& BlockTitles::LineTitle(uint32_t line, Cache* cache) const {
  std::string& title = cache->title;
  if (line == cache->line) return title;
  cache->line = line;
  char head[24] = "line ";  // "line 12: "
  char* headEnd = std::to_chars(head + 5, head + sizeof head - 2, line).ptr;
  *headEnd++ = ':';
  *headEnd++ = ' ';
  title.assign(head, static_cast<size_t>(headEnd - head));
  if (cache->first == 0 || line < cache->first || line > cache->last) {
    cache->first = line;
    cache->last = std::min(ProgramLineCount(), line + (kWindowLines - 1));
    cache->text = ProgramLinesText(cache->first, cache->last);
  }
  uint64_t base = ProgramLineStart(cache->first);
  uint64_t start = ProgramLineStart(line) - base, end = ProgramLineStart(line + 1) - base;
  if (start < end && end <= cache->text.size()) {
    const char* bytes = cache->text.data() + start;
    size_t length = static_cast<size_t>(end - start);
    while (length > 0 && (bytes[length - 1] == '\n' || bytes[length - 1] == '\r')) --length;
    bool cut = length > kMostLineBytes;
    if (cut) {
      length = kMostLineBytes;
      // Not within a UTF-8 character.
      while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) --length;
    }
    AppendLineText(&title, bytes, length);
    if (cut) title += "...";
  }
  return title;
}

void BlockTitles::Hold(uint32_t first, uint32_t last, Cache* cache) const {
  last = std::min(ProgramLineCount(), last);
  if (first == 0 || first > last) return;
  if (cache->first != 0 && cache->first <= first && last <= cache->last) return;
  cache->first = first;
  cache->last = last;
  cache->text = ProgramLinesText(first, last);
}

bool BlockTitles::Append(std::string* out, const uint32_t* ids, size_t count,
                         Cache* cache) const {
  if (!Any()) return false;
  std::vector<uint32_t>& lines = cache->blocks;
  lines.clear();
  for (size_t i = 0; i < count; ++i) {
    uint32_t line = EntityLine(ids[i]);
    if (line != 0 && std::find(lines.begin(), lines.end(), line) == lines.end()) {
      lines.push_back(line);
    }
  }
  if (lines.empty()) return false;
  *out += "<title>";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out->push_back('\n');
    *out += LineTitle(lines[i], cache);
  }
  *out += "</title>";
  return true;
}
