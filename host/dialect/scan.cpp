#include "host/dialect/scan.h"

#include <algorithm>
#include <cmath>

#include "host/dialect/g_codes.h"
#include "host/dialect/line_source.h"
#include "host/dialect/ngc_line.h"

namespace {

constexpr size_t kLinesShown = 5;

std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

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

// The modal state the scan needs: the plane and the motion.
struct ScanState {
  int plane = 170;
  int motion = 0;  // a G code times ten
  bool firstLineSeen = false;
  bool percentFirst = false;
  bool programNumberChecked = false;
};

void AddOnce(std::string* list, const std::string& item) {
  if (list->find(item) != std::string::npos) return;
  *list += (list->empty() ? "" : " and ") + item;
}

void NoteUnits(ProgramScan* scan, DrawingUnits units, uint64_t line) {
  scan->Of(units == DrawingUnits::kInches ? Construct::kInches : Construct::kMillimetres).Add(line);
  if (scan->firstUnits == DrawingUnits::kUnknown) {
    scan->firstUnits = units;
  } else if (scan->firstUnits != units) {
    scan->Of(Construct::kUnitSwitch).Add(line);
  }
}

void NoteGWord(const NgcToken& word, uint64_t line, ScanState* state, ProgramScan* scan) {
  int code = GCodeOf(word);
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

// The first lines: a '%' alone, then a program number.
void NoteTapeStart(const NgcLine& ngc, ScanState* state) {
  if (ngc.tokens.empty() || state->programNumberChecked) return;
  const NgcToken& first = ngc.tokens.front();
  if (!state->firstLineSeen) {
    state->firstLineSeen = true;
    state->percentFirst = first.kind == TokenKind::kPercent;
    if (!state->percentFirst) state->programNumberChecked = true;
    return;
  }
  state->programNumberChecked = true;
  bool number = first.kind == TokenKind::kWord && first.letter == 'O' && first.hasNumber;
  bool colon = first.kind == TokenKind::kOther;  // ':0097', a program number too
  state->percentFirst = state->percentFirst && (number || colon);
}

void ScanLine(const NgcLine& ngc, uint64_t line, ScanState* state,
              ProgramScan* scan) {
  NoteTapeStart(ngc, state);
  if (ngc.semicolonAt >= 0) scan->Of(Construct::kSemicolonComment).Add(line);
  for (const NgcToken& token : ngc.tokens) {
    if (token.kind == TokenKind::kBracketComment) scan->Of(Construct::kBracketComment).Add(line);
  }
  if (ngc.assignment) scan->Of(Construct::kParameter).Add(line);
  if (!ngc.oKeyword.empty()) scan->Of(Construct::kControlWord).Add(line);
  bool axis = false, cycleLetter = false, computed = false;
  for (const NgcToken& word : ngc.tokens) {
    if (word.kind != TokenKind::kWord) continue;
    computed = computed || word.computed;
    char letter = word.letter;
    if (letter == 'G' && word.hasNumber) NoteGWord(word, line, state, scan);
    if (letter == 'M' && word.hasNumber && std::lround(word.value) == 98) {
      scan->Of(Construct::kSubprogramCall).Add(line);
    }
    if (IsCoordinateLetter(letter) && (word.hasNumber || word.computed)) {
      ++scan->coordinates;
      if (!word.hasPoint && !word.computed) scan->noPoint.Add(line);
      axis = axis || letter == 'X' || letter == 'Y' || letter == 'Z';
    }
    if (letter == 'R' || letter == 'Q') cycleLetter = true;
    if (IsOtherLetter(letter)) {
      scan->Of(Construct::kOtherLetter).Add(line);
      std::string name(1, letter);
      if (std::find(scan->otherLetters.begin(), scan->otherLetters.end(), name) ==
          scan->otherLetters.end()) {
        scan->otherLetters.push_back(name);
      }
    }
  }
  if (computed) scan->Of(Construct::kParameter).Add(line);
  bool arc = state->motion == 20 || state->motion == 30;
  if (axis && arc && state->plane != 170) {
    scan->Of(Construct::kPlaneArc).Add(line);
    AddOnce(&scan->planes, state->plane == 180 ? "G18" : "G19");
  }
  if (axis && IsCycleCode(state->motion)) {
    scan->Of(Construct::kCannedCycle).Add(line);
    if (cycleLetter) scan->Of(Construct::kCycleLetter).Add(line);
  }
}

}  // namespace

void FirstLines::Add(uint64_t line) {
  ++count;
  if (!first.empty() && first.back() == line) return;
  if (first.size() < kLinesShown) {
    first.push_back(line);
  } else {
    more = true;
  }
}

std::string FirstLines::Text() const {
  std::string text = first.size() == 1 ? "line " : "lines ";
  for (size_t i = 0; i < first.size(); ++i) text += (i ? ", " : "") + Grouped(first[i]);
  return more ? text + ", ..." : text;
}

bool ScanProgram(int fd, ProgramScan* scan) {
  LineSource source(fd);
  std::string text;
  NgcLine ngc;
  ScanState state;
  uint64_t line = 0;
  while (source.Next(&text)) {
    ++line;
    ReadNgcLine(text.data(), text.size(), &ngc);
    ScanLine(ngc, line, &state, scan);
    if (ngc.ctrlZ) break;
  }
  scan->tapeFormat = state.percentFirst && state.programNumberChecked &&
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
