// The subprograms of a program as today's controllers run them: "O100
// sub" to "O100 endsub" defines one and runs nothing, "O100 call" runs
// its blocks there, in the modes and at the offsets the program has
// reached, "O100 return" ends it early. The blocks are kept as they are
// met, for the calls after them; a call of one not defined before it is
// a fault to these controllers, and is not followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dialect/ngc_line.h"

// What an O statement does to the flow of the program.
enum class OStatementKind : uint8_t {
  kNone,     // a plain program number, or no O word
  kSub,
  kEndSub,
  kCall,
  kReturn,
  kControl,  // if, while, do, repeat and their kin: conditions and loops
};

struct OStatement {
  OStatementKind kind = OStatementKind::kNone;
  std::string name;  // "100" for O100 and O0100, "frame_circ" for o<frame_circ>
};

// The statement of `line` (read from `text`).
OStatement OStatementOf(const NgcLine& line, const std::string& text);

// One of the subprogram's lines: its text as the user wrote it, its line
// in the file, and the import's line counter before it.
struct BodyLine {
  size_t begin, size;
  uint64_t number;
  int32_t counterBefore;
};

struct Subprogram {
  std::string text;  // the lines' characters, one after the other
  std::vector<BodyLine> lines;
  bool closed = false;  // its endsub was met

  std::string Line(const BodyLine& line) const { return text.substr(line.begin, line.size); }
};

class SubprogramBook {
 public:
  bool Defining() const { return defining_ != nullptr; }
  // Begins the subprogram `name`: the lines up to its endsub are its.
  void Open(const std::string& name);
  // A line of the one being defined; its endsub closes it (true).
  bool Take(const OStatement& statement, const std::string& text, uint64_t number,
            int32_t counterBefore);
  // The closed subprogram `name`; null when none is.
  const Subprogram* Find(const std::string& name) const;

 private:
  std::unordered_map<std::string, Subprogram> defined_;
  std::string definingName_;
  Subprogram* defining_ = nullptr;
};
