#include "host/dialect/scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/base/text.h"
#include "host/dialect/g_codes.h"
#include "host/dialect/line_source.h"
#include "host/dialect/scan_piece.h"

namespace {

// The construct a G code stands for, where it stands for one.
struct GConstruct {
  int code;  // the number times ten: 911 for G91.1
  Construct construct;
};
constexpr GConstruct kGConstructs[] = {
    {901, Construct::kArcCentreMode}, {911, Construct::kArcCentreMode},
    {100, Construct::kCoordinateSet}, {280, Construct::kHome},
    {281, Construct::kHome},          {300, Construct::kHome},
    {301, Construct::kHome},          {530, Construct::kMachineMove},
    {920, Construct::kOffset},        {921, Construct::kOffset},
    {922, Construct::kOffset},        {923, Construct::kOffset},
    {410, Construct::kCutterRadius},  {420, Construct::kCutterRadius},
};

}  // namespace

void AddOnce(std::string* list, const std::string& item) {
  if (list->find(item) != std::string::npos) return;
  *list += (list->empty() ? "" : " and ") + item;
}

namespace {

void NoteUnits(ProgramScan* scan, DrawingUnits units, uint64_t line) {
  scan->Of(units == DrawingUnits::kInches ? Construct::kInches : Construct::kMillimetres).Add(line);
  if (scan->firstUnits == DrawingUnits::kUnknown) {
    scan->firstUnits = units;
  } else if (scan->firstUnits != units) {
    scan->Of(Construct::kUnitSwitch).Add(line);
  }
}

void NoteGCode(int code, uint64_t line, ScanState* state, ProgramScan* scan) {
  if (code <= 30) {  // G0 to G3, most G words of a program
    if (code % 10 == 0) state->motion = code;
    return;
  }
  for (const GConstruct& g : kGConstructs) {
    if (g.code == code) scan->Of(g.construct).Add(line);
  }
  if (code == 901) AddOnce(&scan->centreModes, "G90.1");
  if (code == 911) AddOnce(&scan->centreModes, "G91.1");
  if (code == 200) NoteUnits(scan, DrawingUnits::kInches, line);
  if (code == 210) NoteUnits(scan, DrawingUnits::kMillimetres, line);
  if (code == 170 || code == 180 || code == 190) state->plane = code;
  if (IsWorkOffsetCode(code)) scan->Of(Construct::kWorkOffset).Add(line);
  if (IsMotionCode(code)) state->motion = code;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

const char* SkipBlanks(const char* at, const char* end) {
  while (at < end && IsBlank(*at)) ++at;
  return at;
}

// The first lines: a '%' alone, then a program number ('O' and digits, or
// ':' and digits). Kept for the first two lines that hold anything.
void NoteTapeStart(const char* at, const char* end, ScanState* state) {
  if (state->starts == 2) return;
  const char* next = SkipBlanks(at + 1, end);
  bool number = (*at == 'O' || *at == 'o') && next < end && IsDigit(*next);
  state->percentStart[state->starts] = *at == '%';
  state->numberStart[state->starts] = number || *at == ':';
  ++state->starts;
}

// A word's number as the scan needs it: whether it has digits and a
// point, and its code times ten (G91.1 is 911).
struct ScannedNumber {
  bool digits = false, point = false;
  int code = 0;
};

const char* ScanNumber(const char* at, const char* end, ScannedNumber* number) {
  while (at < end && (*at == '+' || *at == '-' || IsBlank(*at))) ++at;
  // Locals, not the record's fields, in the loop: every character passes here.
  uint32_t whole = 0, tenth = 0;
  bool digits = false, point = false, tenthRead = false;
  for (; at < end; ++at) {
    unsigned digit = static_cast<unsigned>(*at - '0');
    if (digit < 10) {
      digits = true;
      if (!point) {
        whole = whole * 10 + digit;
      } else if (!tenthRead) {
        tenth = digit;
        tenthRead = true;
      }
    } else if (*at == '.' && !point) {
      point = true;
    } else if (!IsBlank(*at)) {
      break;
    } else {
      const char* next = SkipBlanks(at, end);
      if (next == end || !(IsDigit(*next) || (*next == '.' && !point))) break;
      at = next - 1;  // blanks inside a number, as today's controllers allow
    }
  }
  number->digits = digits;
  number->point = point;
  number->code = static_cast<int>((whole * 10 + tenth) & 0x7FFFFFFF);
  return at;
}

// A number where only its digits and its point matter (a coordinate's, a
// feed's): runs of digits skipped at once, as most of a program's
// characters are theirs.
const char* SkipNumber(const char* at, const char* end, bool* digits, bool* point) {
  while (at < end && (*at == '+' || *at == '-' || IsBlank(*at))) ++at;
  bool any = false, dot = false;
  for (;;) {
    const char* run = at;
    while (at < end && static_cast<unsigned>(*at - '0') < 10) ++at;
    any = any || at > run;
    if (at == end) break;
    if (*at == '.' && !dot) {
      dot = true;
      ++at;
      continue;
    }
    if (!IsBlank(*at)) break;
    const char* next = SkipBlanks(at, end);
    if (next == end || !(IsDigit(*next) || (*next == '.' && !dot))) break;
    at = next;  // blanks inside a number, as today's controllers allow
  }
  *digits = any;
  *point = dot;
  return at;
}

// A '#' parameter or a '[' expression as a word's value; what follows an
// 'O' number.
const char* SkipComputed(const char* at, const char* end) {
  if (*at == '[') {
    int depth = 0;
    for (; at < end; ++at) {
      if (*at == '[') ++depth;
      if (*at == ']' && --depth == 0) return at + 1;
    }
    return end;
  }
  ++at;  // '#' or '<'
  if (at < end && *at == '<') ++at;
  while (at < end && (IsDigit(*at) || *at == '_' || *at == '>' || *at == '#' || IsLetter(*at))) {
    if (*at == '>') return at + 1;
    if (IsLetter(*at) && at[-1] != '<' && !IsLetter(at[-1]) && at[-1] != '_') break;
    ++at;
  }
  return at;
}

struct LineFlags {
  bool axis = false, cycleLetter = false, computed = false;
};

// What the scan looks for in a word, by its letter.
enum : uint8_t { kCoordinate = 1, kAxis = 2, kCycleLetter = 4, kOther = 8, kLooked = 16 };
constexpr uint8_t kLetterKinds[26] = {
    /*A*/ kOther,       /*B*/ kOther, /*C*/ kOther, /*D*/ 0, /*E*/ kOther, /*F*/ 0,
    /*G*/ kLooked,      /*H*/ 0,      /*I*/ kCoordinate, /*J*/ kCoordinate,
    /*K*/ kCoordinate,  /*L*/ 0,      /*M*/ kLooked, /*N*/ 0, /*O*/ 0, /*P*/ 0,
    /*Q*/ kCycleLetter, /*R*/ kCoordinate | kCycleLetter, /*S*/ 0, /*T*/ 0,
    /*U*/ kOther,       /*V*/ kOther, /*W*/ kOther,
    /*X*/ kCoordinate | kAxis, /*Y*/ kCoordinate | kAxis, /*Z*/ kCoordinate | kAxis};

void NoteWord(char letter, const ScannedNumber& number, uint64_t line, ScanState* state,
              LineFlags* flags, ProgramScan* scan) {
  uint8_t kind = kLetterKinds[letter - 'A'];
  if (kind == 0) return;
  if (letter == 'G' && number.digits) NoteGCode(number.code, line, state, scan);
  if (letter == 'M' && number.digits && number.code == 980) {
    scan->Of(Construct::kSubprogramCall).Add(line);
  }
  if ((kind & kCoordinate) && number.digits) {
    ++scan->coordinates;
    if (!number.point) scan->noPoint.Add(line);
    flags->axis = flags->axis || (kind & kAxis);
  }
  if (kind & kCycleLetter) flags->cycleLetter = true;
  if (kind & kOther) {
    scan->Of(Construct::kOtherLetter).Add(line);
    std::string name(1, letter);
    if (std::find(scan->otherLetters.begin(), scan->otherLetters.end(), name) ==
        scan->otherLetters.end()) {
      scan->otherLetters.push_back(name);
    }
  }
}

// An 'O' statement's keyword after its number (sub, call, while, ...).
const char* NoteOKeyword(const char* at, const char* end, uint64_t line, ProgramScan* scan) {
  const char* word = SkipBlanks(at, end);
  const char* after = word;
  while (after < end && IsLetter(*after)) ++after;
  if (after - word < 2) return at;
  scan->Of(Construct::kControlWord).Add(line);
  bool sub = after - word == 3 && (word[0] | 0x20) == 's' && (word[1] | 0x20) == 'u' &&
             (word[2] | 0x20) == 'b';
  scan->definesSubprograms = scan->definesSubprograms || sub;
  return end;  // the rest of an O statement is its own
}

bool IsArcMotion(int motion) { return motion == 20 || motion == 30; }

// An axis move where the plane or the motion is not known yet: what it
// would be under each state the piece may start in.
void NoteEntryDependentMove(const LineFlags& flags, uint64_t line, const ScanState& state,
                            ProgramScan* scan, EntryDependent* entry) {
  bool motionKnown = state.motion != kUnknownMotion;
  if (!motionKnown) {
    entry->cycles.Add(line);
    if (flags.cycleLetter) entry->cycleLetters.Add(line);
  } else if (IsCycleCode(state.motion)) {
    scan->Of(Construct::kCannedCycle).Add(line);
    if (flags.cycleLetter) scan->Of(Construct::kCycleLetter).Add(line);
  }
  if (motionKnown) {
    if (IsArcMotion(state.motion)) entry->unsetPlaneArcs.Add(line);
  } else if (state.plane == kUnknownPlane) {
    entry->unsetArcs.Add(line);
  } else if (state.plane != 170) {
    entry->unsetMotionArcs.Add(line);
    AddOnce(&entry->unsetMotionPlanes, state.plane == 180 ? "G18" : "G19");
  }
}

// The end of a line that moved along an axis: an arc out of the plane of
// G17, a drilling block.
void NoteMove(const LineFlags& flags, uint64_t line, const ScanState& state, ProgramScan* scan,
              EntryDependent* entry) {
  if (state.plane == kUnknownPlane || state.motion == kUnknownMotion) {
    NoteEntryDependentMove(flags, line, state, scan, entry);
    return;
  }
  if (IsArcMotion(state.motion) && state.plane != 170) {
    scan->Of(Construct::kPlaneArc).Add(line);
    AddOnce(&scan->planes, state.plane == 180 ? "G18" : "G19");
  }
  if (IsCycleCode(state.motion)) {
    scan->Of(Construct::kCannedCycle).Add(line);
    if (flags.cycleLetter) scan->Of(Construct::kCycleLetter).Add(line);
  }
}

}  // namespace

// One line, read the way today's controllers read it, without keeping its
// words: what is found is noted in `scan`.
void ScanLine(const char* at, const char* end, uint64_t line, ScanState* state,
              ProgramScan* scan, EntryDependent* entry) {
  LineFlags flags;
  bool first = true;
  while (at < end) {
    char c = *at;
    if (IsBlank(c)) {
      ++at;
      continue;
    }
    if (first) NoteTapeStart(at, end, state);
    first = false;
    if (c == ';') {
      scan->Of(Construct::kSemicolonComment).Add(line);
      break;
    }
    if (c == '(') {
      const void* close = std::memchr(at, ')', static_cast<size_t>(end - at));
      at = close ? static_cast<const char*>(close) + 1 : end;
      continue;
    }
    if (c == '[') {
      scan->Of(Construct::kBracketComment).Add(line);
      const void* close = std::memchr(at, ']', static_cast<size_t>(end - at));
      at = close ? static_cast<const char*>(close) + 1 : end;
      continue;
    }
    if (c == '#') {
      scan->Of(Construct::kParameter).Add(line);  // a parameter set: the line is its
      break;
    }
    ++at;
    if (!IsLetter(c)) continue;
    char letter = static_cast<char>(c & ~0x20);
    if (at < end && IsBlank(*at)) at = SkipBlanks(at, end);
    if (at < end && (*at == '#' || *at == '[' || (letter == 'O' && *at == '<'))) {
      flags.computed = true;
      at = SkipComputed(at, end);
      if (letter == 'O') at = NoteOKeyword(at, end, line, scan);
      continue;
    }
    ScannedNumber number;
    if (letter == 'G' || letter == 'M') {
      at = ScanNumber(at, end, &number);
    } else {
      at = SkipNumber(at, end, &number.digits, &number.point);
    }
    NoteWord(letter, number, line, state, &flags, scan);
    if (letter == 'O') at = NoteOKeyword(at, end, line, scan);
  }
  if (flags.computed) scan->Of(Construct::kParameter).Add(line);
  if (flags.axis) NoteMove(flags, line, *state, scan, entry);
}

void FirstLines::Add(uint64_t line) {
  ++count;
  if (!first.empty() && first.back() == line) return;
  if (first.size() < kShown) {
    first.push_back(line);
  } else {
    more = true;
  }
}

std::string FirstLines::Text() const {
  std::string text = first.size() == 1 ? "line " : "lines ";
  for (size_t i = 0; i < first.size(); ++i) text += (i ? ", " : "") + GroupedNumber(first[i]);
  return more ? text + ", ..." : text;
}

void FirstLines::Append(const FirstLines& later, uint64_t lineOffset) {
  count += later.count;
  for (uint64_t line : later.first) {
    uint64_t numbered = line + lineOffset;
    if (!first.empty() && first.back() == numbered) continue;
    if (first.size() < kShown) {
      first.push_back(numbered);
    } else {
      more = true;
    }
  }
  more = more || later.more;
}

bool ScanProgramInOrder(int fd, ProgramScan* scan) {
  LineSource source(fd);
  const char* text = nullptr;
  size_t size = 0;
  ScanState state;
  uint64_t line = 0;
  while (source.Next(&text, &size)) ScanLine(text, text + size, ++line, &state, scan, nullptr);
  scan->tapeFormat = state.starts == 2 && state.percentStart[0] && state.numberStart[1] &&
                     scan->Of(Construct::kSemicolonComment).count == 0;
  return !source.Failed();
}

bool OnlyNgcReads(Construct c) {
  switch (c) {
    case Construct::kSemicolonComment:
    case Construct::kBracketComment:
    case Construct::kArcCentreMode:
    case Construct::kPlaneArc:
    case Construct::kInches:
    case Construct::kMillimetres:
    case Construct::kCoordinateSet:
    case Construct::kHome:
    case Construct::kMachineMove:
    case Construct::kCannedCycle:
    case Construct::kOtherLetter:
    case Construct::kParameter:
    case Construct::kControlWord:
      return true;
    default:
      return false;  // G92, the module's own; what both ignore
  }
}
