// The constructs of a program that the module's reading and today's
// controllers read differently, found in one pass before the import: what
// --dialect auto chooses by, and what the summary names in either reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/drawing/drawing.h"

// File line numbers, of which the first few distinct ones are kept.
struct FirstLines {
  static constexpr size_t kShown = 5;  // the most lines kept in `first`
  uint64_t count = 0;
  std::vector<uint64_t> first;
  bool more = false;

  void Add(uint64_t line);
  // The lines of a later part of the program, numbered from 1 at its
  // start, `lineOffset` lines after this one's: as if each had been added
  // here in turn.
  void Append(const FirstLines& later, uint64_t lineOffset);
  // "line 3", "lines 1, 2, 5, ..."
  std::string Text() const;
};

enum class Construct : uint8_t {
  kSemicolonComment,  // ';' to the end of the line
  kBracketComment,    // '[' to ']' where a word would start
  kArcCentreMode,     // G90.1, G91.1
  kPlaneArc,          // G2, G3 in the plane of G18 or G19
  kInches,            // G20
  kMillimetres,       // G21
  kUnitSwitch,        // G20 or G21 after the other
  kCoordinateSet,     // G10
  kHome,              // G28, G30 (and their .1)
  kMachineMove,       // G53
  kOffset,            // G92 and its kin
  kWorkOffset,        // G54 to G59.3 selected
  kCannedCycle,       // a block that drills: G73, G81 to G89 and their repeats
  kCycleLetter,       // R or Q on a drilling block
  kCutterRadius,      // G41, G42
  kOtherLetter,       // A B C E K U V W Q words
  kParameter,         // '#' parameters and '[' expressions
  kControlWord,       // O sub, call, if, while, ...
  kSubprogramCall,    // M98
  kCount
};

struct ProgramScan {
  FirstLines found[static_cast<int>(Construct::kCount)];
  // A '%' line, then an 'O' (or ':') program number, and no ';' comment.
  bool tapeFormat = false;
  bool definesSubprograms = false;  // an "O... sub" statement
  DrawingUnits firstUnits = DrawingUnits::kUnknown;  // of the first G20 or G21
  // The coordinates (X Y Z I J K R), and those of them without a decimal point.
  uint64_t coordinates = 0;
  FirstLines noPoint;
  std::vector<std::string> otherLetters;  // the letters of kOtherLetter, each once
  std::string centreModes;                // "G91.1", "G90.1", both: as found first
  std::string planes;                     // "G18", "G19", "G18 and G19"
  // The lines as the import counts them, where the scan counted them (the
  // scan in order doesn't): the file's, each ended by a line feed or by the
  // file's end (a last one of a lone CR too), and the import's, which reads
  // a line of more than 249 characters in pieces of 249 and numbers each.
  bool linesCounted = false;
  uint64_t fileLines = 0, importLines = 0;

  const FirstLines& Of(Construct c) const { return found[static_cast<int>(c)]; }
  FirstLines& Of(Construct c) { return found[static_cast<int>(c)]; }
};

// Reads the program held open at `fd` from its start, on as many threads
// as the process may run on where the file is large enough to share out.
// The descriptor's offset is left anywhere. False when it can't be read.
bool ScanProgram(int fd, ProgramScan* scan);

// Whether the construct has a meaning only for today's controllers, so
// that --dialect auto reads a program that holds it as they do.
bool OnlyNgcReads(Construct c);
