/*
 * Walks the raw file once, line by line, remembering the last group code and entity name, and
 * stops at the first line that breaks a limit.
 */
#include "host/files/dxf_lines.h"

#include <cstdlib>
#include <fstream>

#include "host/base/text.h"
#include "records/entities.h"

namespace {

// dxflib's line buffer holds 1023 bytes and the NUL, the line feed among them.
constexpr size_t kLongestLine = 1022;

struct CountGroup {
  const char* entity;
  long code;
};

const CountGroup kCountGroups[] = {
    {"LWPOLYLINE", 90}, {"SPLINE", 72}, {"SPLINE", 73}, {"SPLINE", 74}, {"LEADER", 76},
};

// Code and entity must both match: a 72 is a count in a SPLINE but goes unchecked in a LEADER.
bool IsCount(const std::string& entity, long code) {
  for (const CountGroup& group : kCountGroups) {
    if (group.code == code && SameNoCase(entity, group.entity)) return true;
  }
  return false;
}

// Returns false so that the caller can report and refuse in one statement.
bool Damaged(const std::string& path, size_t number, const std::string& what,
             std::string* problem) {
  *problem = path + " is a damaged DXF file: line " + std::to_string(number) + what;
  return false;
}

}  // namespace

bool CheckDxfLines(const std::string& path, std::string* problem) {
  // Binary mode keeps the CRs, which count towards a line's length. A file that is empty or can't
  // be opened yields no line at fault and passes.
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::string entity;  // the value of the last group 0: the entity read
  long code = 0;
  for (size_t number = 1; std::getline(file, line); ++number) {
    if (line.size() > kLongestLine) {
      return Damaged(path, number, " is longer than " + std::to_string(kLongestLine) +
                                       " characters", problem);
    }
    if (line.find('\0') != std::string::npos) {
      return Damaged(path, number, " holds a NUL byte", problem);
    }
    std::string text = Trimmed(line, " \t\r");
    // Groups are pairs of lines: odd lines hold the code, even ones its value.
    if (number % 2 == 1) {
      code = std::strtol(text.c_str(), nullptr, 10);
    } else if (code == 0) {
      entity = text;
    } else if (IsCount(entity, code) &&
               std::strtoll(text.c_str(), nullptr, 10) > kMaxPolylineNodes) {
      // A number too long for strtoll ends up at its largest value, so it is still refused.
      return Damaged(path, number, " holds a count of more than " +
                                       std::to_string(kMaxPolylineNodes), problem);
    }
  }
  return true;
}
