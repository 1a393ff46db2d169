#include "host/files/dxf_text_check.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "host/base/text.h"
#include "records/entities.h"

const char kDxfCannotRead[] = "cannot read ";
const char kDxfNoDrawing[] = " holds no DXF drawing";
const char kDxfDamaged[] = " is a damaged DXF file";

namespace {

const char kBadCode[] = " holds no group code";
const char kBadNumber[] = " holds no number";
const char kCutShort[] = ": the file ends inside a group";

// dxflib's line buffer holds 1023 bytes and the NUL, the line feed among them.
constexpr size_t kLongestLine = 1022;

struct CountGroup {
  const char* entity;
  long code;
};

const CountGroup kCountGroups[] = {
    {"LWPOLYLINE", 90}, {"SPLINE", 72}, {"SPLINE", 73}, {"SPLINE", 74}, {"LEADER", 76},
};

bool IsCount(const std::string& entity, long code) {
  for (const CountGroup& group : kCountGroups) {
    if (group.code == code && SameNoCase(entity, group.entity)) return true;
  }
  return false;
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

bool IsReal(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// Group codes of coordinates, sizes and angles (reals), and of colours,
// flags and counts (integers).
bool WantsReal(long code) { return code >= 10 && code <= 59; }
bool WantsInteger(long code) { return (code >= 60 && code <= 79) || (code >= 90 && code <= 99); }

std::string AtLine(const std::string& path, size_t number, const std::string& what) {
  return path + kDxfDamaged + ": line " + std::to_string(number) + what;
}

// The fault of one line as dxflib reads it, or nothing.
std::string LineFault(const std::string& line) {
  if (line.size() > kLongestLine) {
    return " is longer than " + std::to_string(kLongestLine) + " characters";
  }
  if (line.find('\0') != std::string::npos) return " holds a NUL byte";
  return std::string();
}

// The groups as they come: the code of each pair and the entity of the
// last group 0, up to the EOF group for the groups' own check.
struct GroupState {
  long code = 0;
  std::string entity;
  bool ended = false;  // the EOF group was read: what follows is no group
  size_t lines = 0;    // read up to the end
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
  } else if (IsCount(*entity, *code) &&
             std::strtoll(text.c_str(), nullptr, 10) > kMaxPolylineNodes) {
    return " holds a count of more than " + std::to_string(kMaxPolylineNodes);
  }
  return std::string();
}

}  // namespace

bool CheckDxfText(const std::string& path, std::string* problem) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *problem = kDxfCannotRead + path;
    return false;
  }
  GroupState groups;
  std::string lineFault;  // the first, said once the groups are found sound
  long code = 0;
  std::string entity;
  std::string line;
  for (size_t number = 1; std::getline(file, line); ++number) {
    std::string text = Trimmed(line, " \t\r");
    if (!groups.ended) {
      groups.lines = number;
      *problem = GroupFault(path, number, text, &groups);
      if (!problem->empty()) return false;
    }
    if (!lineFault.empty()) continue;
    std::string fault = LineFault(line);
    if (fault.empty()) fault = CountFault(number, text, &code, &entity);
    if (!fault.empty()) lineFault = AtLine(path, number, fault);
  }
  if (groups.lines == 0) *problem = path + kDxfNoDrawing;
  if (groups.lines % 2 == 1) *problem = path + kDxfDamaged + kCutShort;
  if (problem->empty()) *problem = lineFault;
  return problem->empty();
}
