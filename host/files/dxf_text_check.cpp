#include "host/files/dxf_text_check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/base/text.h"
#include "records/entities.h"

const char kDxfCannotRead[] = "cannot read ";
const char kDxfNoDrawing[] = " holds no DXF drawing";
const char kDxfDamaged[] = " is a damaged DXF file";

namespace {

const char kBadCode[] = " holds no group code";
// A binary DXF file begins with this, its line ended by CR LF, SUB and NUL.
const char kBinarySentinel[] = "AutoCAD Binary DXF";
const char kBinary[] = " is a binary DXF file, which the host can't read: save it as DXF text";
const char kBadNumber[] = " holds no number";
const char kCutShort[] = ": the file ends inside a group";
const char kNoEof[] = " without the EOF group";
const std::string kTooLarge = " holds more than " + std::to_string(kMaxDxfBytes >> 30) +
                              " GiB, more than the host can hold as a drawing";

// dxflib's line buffer holds 1023 bytes and the NUL, the line feed among them.
constexpr size_t kLongestLine = 1022;

// A spline of the most control points a polyline holds has up to as many
// knots again: their count is the points' and the degree's and one, and
// the degree is less than the points.
constexpr long long kMaxKnots = 2 * (long long)kMaxPolylineNodes;

struct CountGroup {
  const char* entity;
  long code;
  long long most;
};

const CountGroup kCountGroups[] = {
    {"LWPOLYLINE", 90, kMaxPolylineNodes}, {"SPLINE", 72, kMaxKnots},
    {"SPLINE", 73, kMaxPolylineNodes},     {"SPLINE", 74, kMaxPolylineNodes},
    {"LEADER", 76, kMaxPolylineNodes},
};

// The most a count group of the entity may say, or -1 for no count group.
long long MostOf(const std::string& entity, long code) {
  for (const CountGroup& group : kCountGroups) {
    if (group.code == code && SameNoCase(entity, group.entity)) return group.most;
  }
  return -1;
}

// A whole number as DXF writes one: an optional sign, then digits, of a
// value that 32 bits hold, signed or not.
bool IsInteger(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size() || text.size() - i > 20) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  }
  errno = 0;
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  return errno != ERANGE && v >= INT32_MIN && v <= UINT32_MAX;
}

size_t DigitsFrom(const std::string& text, size_t* i) {
  size_t start = *i;
  while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) ++*i;
  return *i - start;
}

// A real as dxflib reads one, through a stream in the C locale: an optional
// sign, digits with at most one point among them, then perhaps an exponent
// (e or E, a sign, digits), of a finite value. What else strtod takes
// (inf, nan, hex) dxflib reads as 0, a value beyond the doubles as the
// largest, and a text with more after the number as the number alone.
bool IsReal(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  size_t digits = DigitsFrom(text, &i);
  if (i < text.size() && text[i] == '.') digits += DigitsFrom(text, &++i);
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (DigitsFrom(text, &i) == 0) return false;
  }
  return i == text.size() && std::isfinite(std::strtod(text.c_str(), nullptr));
}

// Group codes of coordinates, sizes and angles and of the extrusion
// (reals), and of colours, flags and counts (integers).
bool WantsReal(long code) { return (code >= 10 && code <= 59) || (code >= 210 && code <= 239); }
bool WantsInteger(long code) { return (code >= 60 && code <= 79) || (code >= 90 && code <= 99); }

std::string AtLine(const std::string& path, size_t number, const std::string& what) {
  return path + kDxfDamaged + ": line " + std::to_string(number) + what;
}

// The file's lines as they come, each cut at one byte beyond the longest
// dxflib reads (so that a line of any length costs no more memory), up to
// kMaxDxfBytes in all.
class Lines {
 public:
  explicit Lines(std::FILE* file) : file_(file), buffer_(new char[kChunk]) {}

  // The next line, without its line feed; false at the file's end.
  bool Next(std::string* text, uint64_t* length, bool* nul) {
    text->clear();
    *length = 0;
    *nul = false;
    bool any = false;
    while (at_ < end_ || Fill()) {
      any = true;
      const char* from = buffer_.get() + at_;
      const char* feed = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
      size_t size = feed ? size_t(feed - from) : end_ - at_;
      size_t kept = std::min(size, kLongestLine + 1 - text->size());  // never below 0
      text->append(from, kept);
      *nul = *nul || std::memchr(from, '\0', size) != nullptr;
      *length += size;
      at_ += feed ? size + 1 : size;
      if (feed) return true;
    }
    return any;
  }
  bool TooLarge() const { return read_ > kMaxDxfBytes; }
  bool Failed() const { return std::ferror(file_) != 0; }

 private:
  static constexpr size_t kChunk = 1 << 16;

  bool Fill() {
    if (TooLarge()) return false;
    at_ = 0;
    end_ = std::fread(buffer_.get(), 1, kChunk, file_);
    read_ += end_;
    if (TooLarge()) end_ = 0;  // the bytes past the cap are no line
    return end_ > 0;
  }

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, end_ = 0;
  uint64_t read_ = 0;
};

// The fault of one line as dxflib reads it, or nothing.
std::string LineFault(uint64_t length, bool nul) {
  if (length > kLongestLine) {
    return " is longer than " + std::to_string(kLongestLine) + " characters";
  }
  if (nul) return " holds a NUL byte";
  return std::string();
}

// The groups as they come: the code of each pair and the entity of the
// last group 0, up to the EOF group for the groups' own check.
struct GroupState {
  long code = 0;
  std::string entity;
  bool ended = false;    // the EOF group was read: what follows is no group
  bool sections = false;  // a section began
  size_t lines = 0;       // read up to the end
};

// The fault of value or code line `number` of the groups, or nothing.
std::string GroupFault(const std::string& path, size_t number, const std::string& text,
                       GroupState* groups) {
  if (number % 2 == 1) {
    if (!IsInteger(text)) {
      return number == 1 ? path + kDxfNoDrawing : AtLine(path, number, kBadCode);
    }
    groups->code = std::strtol(text.c_str(), nullptr, 10);
  } else if (groups->code == 0 && text == "EOF") {
    groups->ended = true;
  } else if (groups->code == 0 && text == "SECTION") {
    groups->sections = true;
  } else if ((WantsReal(groups->code) && !IsReal(text)) ||
             (WantsInteger(groups->code) && !IsInteger(text))) {
    return AtLine(path, number, kBadNumber);
  }
  return std::string();
}

// The fault of a count too large, past the groups' end too, or nothing.
std::string CountFault(size_t number, const std::string& text, long* code,
                       std::string* entity) {
  if (number % 2 == 1) {
    *code = std::strtol(text.c_str(), nullptr, 10);
  } else if (*code == 0) {
    *entity = text;
  } else {
    long long most = MostOf(*entity, *code);
    if (most >= 0 && std::strtoll(text.c_str(), nullptr, 10) > most) {
      return " holds a count of more than " + std::to_string(most);
    }
  }
  return std::string();
}

// What the file's end says of its groups: nothing when they are whole.
std::string EndFault(const std::string& path, const GroupState& groups) {
  if (groups.lines == 0) return path + kDxfNoDrawing;
  if (groups.lines % 2 == 1) return path + kDxfDamaged + kCutShort;
  if (groups.ended) return std::string();
  if (!groups.sections) return path + kDxfNoDrawing;
  return path + kDxfDamaged + ": the file ends at line " + std::to_string(groups.lines) + kNoEof;
}

}  // namespace

bool CheckDxfText(const std::string& path, std::string* problem) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                        &std::fclose);
  if (!file) {
    *problem = kDxfCannotRead + path;
    return false;
  }
  Lines lines(file.get());
  GroupState groups;
  std::string lineFault;  // the first, said once the groups are found sound
  long code = 0;
  std::string entity;
  std::string line;
  uint64_t length = 0;
  bool nul = false;
  for (size_t number = 1; lines.Next(&line, &length, &nul); ++number) {
    if (number == 1 && line.compare(0, sizeof kBinarySentinel - 1, kBinarySentinel) == 0) {
      *problem = path + kBinary;
      return false;
    }
    std::string text = Trimmed(line, " \t\r");
    if (!groups.ended) {
      groups.lines = number;
      *problem = GroupFault(path, number, text, &groups);
      if (!problem->empty() && !lines.TooLarge()) return false;  // else a line cut by the cap
    }
    if (!lineFault.empty()) continue;
    std::string fault = LineFault(length, nul);
    if (fault.empty()) fault = CountFault(number, text, &code, &entity);
    if (!fault.empty()) lineFault = AtLine(path, number, fault);
  }
  if (lines.TooLarge()) *problem = path + kTooLarge;
  else if (lines.Failed()) *problem = kDxfCannotRead + path;
  else *problem = EndFault(path, groups);
  if (problem->empty()) *problem = lineFault;
  return problem->empty();
}
