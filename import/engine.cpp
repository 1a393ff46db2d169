#include "import/engine.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "import/rules.h"
#include "import/text_file.h"
#include "import/word_reader.h"
#include "import/plain_numbers.h"
#include "records/settings.h"
#include "records/text_record.h"
#include "shell/host.h"
#include "shell/winapi.h"

char isoFileName[kIsoFileNameSize];
char messageText[kMessageTextSize];

namespace {

// A template's header carries its length and kind from load; GetCStuff
// fills the rest at the start of every run.
constexpr EntityHeader TemplateHeader(uint32_t length, uint8_t kind) {
  EntityHeader head = {};
  head.length = length;
  head.kind = kind;
  return head;
}

}  // namespace

LineEntity lineTemplate = {TemplateHeader(sizeof(LineEntity), kKindLine), {}, {}};
ArcEntity arcTemplate = {TemplateHeader(sizeof(ArcEntity), kKindArc), {}, 0.0f,
                         0.0f, 0.0f};
CircleEntity dotTemplate = {TemplateHeader(sizeof(CircleEntity), kKindCircle),
                            {}, 0.0f};

namespace {

const char kRadiusTooSmall[] = "Radius too small in line %d";
const char kContinueImport[] = "Error on line %d\n\nContinue import?";
const char kLineNumberFormat[] = "%d";
// The most characters "%d" makes of a 32-bit number.
constexpr size_t kInt32Chars = sizeof("-2147483648") - 1;
static_assert(kInt32Chars == 11, "a sign and ten digits");

// fgets reads at most 249 characters and the NUL: a longer line comes in
// pieces of 249, each handled as a line of its own.
constexpr int kPieceSize = 250;
constexpr size_t kLineBufferSize = 256;

// The modal motion of the program: G0, G1, G2, G3 and G92.
enum : int32_t {
  kRapid = 0,
  kFeed = 1,
  kClockwise = 2,
  kCounterClockwise = 3,
  kSetOrigin = 92,
};
constexpr int32_t kAbsolute = 90;
constexpr int32_t kIncremental = 91;

// The fixed settings of a line-number text: textSetting3 is its height,
// textSetting5 always 150.
constexpr float kNumberTextHeight = 1.0f;

// The state of one import run.
struct ImportRun {
  char lineBuffer[kLineBufferSize];  // the line (or piece) being read
  int32_t lineNo;        // +1 a line, set by N words; shown in texts, messages
  bool stopped;          // the user declined to go on after an error
  int32_t motionMode;    // 0, 1, 2, 3 or 92; 0 until the first of them
  bool incremental;      // G91 in force (G90 clears it)
  bool moved;            // the block had an X, Y, I or J word with a number
  Point origin;          // the program origin, moved by G92 blocks
  float pendingI;        // centre offsets waiting for the next arc
  float pendingJ;
  float pendingR;        // radius waiting for the next arc (> 0 to count)
  int32_t lastInt;       // integer of the last G H L N O P S T word; 0 first
  uint8_t defaultColor;  // colour of moves that no colour rule claims
  bool rulesInUse;       // a colour rule or dot rule can match a word
  TextFile file;
};

// 32-bit counting that wraps instead of overflowing.
int32_t NextLineNo(int32_t lineNo) {
  return static_cast<int32_t>(static_cast<uint32_t>(lineNo) + 1u);
}

float AngleTo(Point from, Point to) { return Angle(from.x, from.y, to.x, to.y); }
float DistanceOf(Point a, Point b) { return Dist2P(a.x, a.y, b.x, b.y); }

// messageText holds the longest of these with any 32-bit number.
void FormatMessage(const char* format, int32_t lineNo) {
  static_assert(sizeof(kContinueImport) + kInt32Chars <= kMessageTextSize, "fits");
  static_assert(sizeof(kRadiusTooSmall) <= sizeof(kContinueImport), "the longest");
  wsprintfA(messageText, format, lineNo);
}

void WarnRadius(const ImportRun& run) {
  FormatMessage(kRadiusTooSmall, run.lineNo);
  WarnBox(messageText);
}

// ---- Start of a run -------------------------------------------------------

// Whether the words need showing to the rules at all. The settings can't
// change while the run goes on (its only waits are modal message boxes),
// and with no rule row in use and no dot code the rules do nothing.
bool AnyRuleInUse() {
  return RulesInUse() > 0 || importOptions.dotCodes[0][0] != '\0' ||
         importOptions.dotCodes[1][0] != '\0';
}

// The line-number text as every block's is, but for its position and its
// number.
void PrepareLineNumberText() {
  GetCStuff(&textRecord.head);
  textRecord.head.kind = kKindText;
  textRecord.textSetting1 = 0;
  textRecord.textSetting2 = 0.0f;
  textRecord.textSetting3 = kNumberTextHeight;
  textRecord.textSetting4 = 0.0f;
  textRecord.textSetting5 = kTextSetting5;
  textRecord.textSetting6 = 0;
  textRecord.textSetting7 = 0;
  textRecord.justification = kJustifyBaseline;
}

void BeginRun(ImportRun& run) {
  ClearRuleMatches();
  GetCStuff(&lineTemplate.head);
  GetCStuff(&arcTemplate.head);
  GetCStuff(&dotTemplate.head);
  if (importOptions.flags & kFlagLineNumbers) PrepareLineNumberText();
  run.defaultColor = lineTemplate.head.color;
  run.rulesInUse = AnyRuleInUse();
  lineTemplate.start = Point{0.0f, 0.0f};
  lineTemplate.end = Point{0.0f, 0.0f};
  run.origin = Point{0.0f, 0.0f};
  MarkUndoAdd();
}

// ---- The word table -------------------------------------------------------
//
// Each reader takes the cursor at its word's letter and returns it past the
// word.

const char* EndOfLine(const char* cursor) { return cursor + strlen(cursor); }

// A comment runs from its "(" past the first ")", or to the end of the line.
const char* SkipComment(const char* cursor) {
  const char* close = strchr(cursor, ')');
  return close ? close + 1 : EndOfLine(cursor);
}

// A character that starts no word: the user decides whether to go on.
const char* AskToContinue(ImportRun& run, const char* cursor) {
  FormatMessage(kContinueImport, run.lineNo);
  if (QuestBox(messageText) != kAnswerYes) run.stopped = true;
  return cursor + 1;
}

const char* ReadG(ImportRun& run, const char* cursor) {
  ++cursor;
  if (!ReadIntQuick(cursor, run.lastInt)) return cursor;
  switch (run.lastInt) {
    case kRapid:
    case kFeed:
    case kClockwise:
    case kCounterClockwise:
    case kSetOrigin:
      run.motionMode = run.lastInt;
      break;
    case kAbsolute:
      run.incremental = false;
      break;
    case kIncremental:
      run.incremental = true;
      break;
    default:
      break;
  }
  return cursor;
}

// An N word sets the line counter, digits or not: without them lastInt
// holds what ReadInt left in it.
const char* ReadN(ImportRun& run, const char* cursor) {
  ++cursor;
  ReadIntQuick(cursor, run.lastInt);
  run.lineNo = run.lastInt;
  return cursor;
}

// X or Y: the target coordinate, absolute from the origin or added to the
// last target under G91. A coordinate that would not be finite is ignored,
// so no infinity or NaN ever reaches the drawing.
const char* ReadCoordinate(ImportRun& run, const char* cursor, float& target,
                           float origin, WordNumber& own) {
  ++cursor;
  float value = 0.0f;
  if (!ReadRealQuick(cursor, value, own)) return cursor;
  float next = (run.incremental ? target : origin) + value;
  if (!std::isfinite(next)) return cursor;
  target = next;
  run.moved = true;
  return cursor;
}

// I or J: a centre offset waiting for the next arc.
const char* ReadOffset(ImportRun& run, const char* cursor, float& pending,
                       WordNumber& own) {
  ++cursor;
  float value = 0.0f;
  if (ReadRealQuick(cursor, value, own) && std::isfinite(value)) {
    pending = value;
    run.moved = true;
  }
  return cursor;
}

// D, F, M and Z: a real whose value nothing uses. R: the radius of the
// next arc, read straight into pendingR whether or not digits follow.
const char* ReadRealInto(const char* cursor, float& out, WordNumber& own) {
  ++cursor;
  ReadRealQuick(cursor, out, own);
  return cursor;
}

// Acts on the word that starts at the cursor and returns the cursor past
// it. `number` receives what the rules compare with the word's codes: the
// word's own integer for letters read as reals, else lastInt.
const char* ActOnWord(ImportRun& run, const char* cursor, WordNumber& number) {
  float unused = 0.0f;
  switch (*cursor) {
    case '(':
      cursor = SkipComment(cursor);
      break;
    case '/':
    case ' ':
    case '%':
      ++cursor;
      break;
    case ':':
    case '=':
    case '@':
      cursor = EndOfLine(cursor);
      break;
    case 'D':
    case 'F':
    case 'M':
    case 'Z':
      return ReadRealInto(cursor, unused, number);
    case 'H':
    case 'L':
    case 'O':
    case 'P':
    case 'S':
    case 'T':
      ++cursor;
      ReadIntQuick(cursor, run.lastInt);
      break;
    case 'G':
      cursor = ReadG(run, cursor);
      break;
    case 'N':
      cursor = ReadN(run, cursor);
      break;
    case 'X':
      return ReadCoordinate(run, cursor, lineTemplate.end.x, run.origin.x, number);
    case 'Y':
      return ReadCoordinate(run, cursor, lineTemplate.end.y, run.origin.y, number);
    case 'I':
      return ReadOffset(run, cursor, run.pendingI, number);
    case 'J':
      return ReadOffset(run, cursor, run.pendingJ, number);
    case 'R':
      return ReadRealInto(cursor, run.pendingR, number);
    default:
      cursor = AskToContinue(run, cursor);
      break;
  }
  number = WordNumber{run.lastInt, true};
  return cursor;
}

// Each dot rule whose code matches the word, rule 1 first, puts a dot at
// the current point: where the last drawn move ended, not at the target
// of the block being read.
void DropDots(char letter, WordNumber number) {
  for (int rule = 0; rule < kDotRules; ++rule) {
    if (ShapeDot(rule, letter, number, lineTemplate.start, &dotTemplate)) {
      EDraw(DLApnd(0, &dotTemplate.head));
    }
  }
}

// Every word of the line, each seen by the colour and dot rules, until the
// line feed, the end of the piece or a stop.
void ReadBlock(ImportRun& run) {
  const char* cursor = run.lineBuffer;
  for (;;) {
    char letter = *cursor;
    // The blanks between words, taken here rather than through the table
    // when no rule is there to see them.
    if (letter == ' ' && !run.rulesInUse) {
      ++cursor;
      continue;
    }
    if (letter == '\n' || letter == '\0') return;
    WordNumber number;
    cursor = ActOnWord(run, cursor, number);
    if (run.rulesInUse) {
      MatchWordRules(letter, number);
      DropDots(letter, number);
    }
    // Only a word can stop the run.
    if (run.stopped) return;
  }
}

// ---- Finishing a block ----------------------------------------------------

void AppendLine() {
  EDraw(DLApnd(0, &lineTemplate.head));
  lineTemplate.start = lineTemplate.end;
}

// Stores the arc about `centre` counter-clockwise from its start angle and
// makes its end the current point.
void CompleteArc(const ImportRun& run, Point centre) {
  Point current = lineTemplate.start;
  Point target = lineTemplate.end;
  arcTemplate.center = centre;
  float startAngle, endAngle;
  if (run.motionMode == kCounterClockwise) {
    startAngle = AngleTo(centre, current);
    endAngle = AngleTo(centre, target);
  } else {
    startAngle = AngleTo(centre, target);
    endAngle = AngleTo(centre, current);
  }
  arcTemplate.startAngle = startAngle;
  arcTemplate.sweep = ANorm(endAngle - startAngle);
  EDraw(DLApnd(0, &arcTemplate.head));
  lineTemplate.start = lineTemplate.end;
}

// The centre of an arc by radius: where circles of that radius about the
// current and the target point meet. False, with the warning, when they
// don't; the radius is used up either way.
bool CentreFromRadius(ImportRun& run, Point* centre) {
  Circle2 aroundCurrent = {lineTemplate.start, run.pendingR};
  Circle2 aroundTarget = {lineTemplate.end, run.pendingR};
  Point found[2] = {};
  int32_t count = IntCC2(&aroundCurrent, &aroundTarget, found);
  arcTemplate.radius = run.pendingR;
  run.pendingR = 0.0f;
  if (count == 1) {
    *centre = found[0];
  } else if (count == 2) {
    // The two may be one point once rounded to f32 (circles that barely
    // cross, far from the origin): either index then names that point.
    bool ccw = run.motionMode == kCounterClockwise;
    *centre = found[ChooseArcCentre(lineTemplate.start, lineTemplate.end, found, ccw)];
  } else {
    WarnRadius(run);
    return false;
  }
  return true;
}

// The centre of an arc by I and J: an offset from the current point when
// I and J are relative, else from the origin. Warns when both are 0 and
// makes the arc all the same.
Point CentreFromOffsets(ImportRun& run) {
  if (run.pendingI == 0.0f && run.pendingJ == 0.0f) WarnRadius(run);
  bool relative = importOptions.flags & kFlagRelativeIJ;
  Point base = relative ? lineTemplate.start : run.origin;
  Point centre = {base.x + run.pendingI, base.y + run.pendingJ};
  arcTemplate.radius = DistanceOf(lineTemplate.start, centre);
  run.pendingI = 0.0f;
  run.pendingJ = 0.0f;
  return centre;
}

void AppendArc(ImportRun& run) {
  Point centre;
  if (run.pendingR > 0.0f) {
    if (!CentreFromRadius(run, &centre)) return;
  } else {
    centre = CentreFromOffsets(run);
  }
  CompleteArc(run, centre);
}

// The block's line number, where its move ended (or at the current point
// when it drew nothing), in the text PrepareLineNumberText made at the
// start of the run. The colour rules don't apply to it.
void AppendLineNumber(const ImportRun& run) {
  textRecord.position = lineTemplate.start;
  // At most 11 characters: far within the text buffer.
  static_assert(kInt32Chars < kTextCapacity, "a line number fits");
  int chars = wsprintfA(textRecord.text, kLineNumberFormat, run.lineNo);
  assert(chars >= 1 && static_cast<size_t>(chars) <= kInt32Chars);
  textRecord.head.length = TextLength(static_cast<uint32_t>(chars));
  DLApnd(0, &textRecord.head);
  EDraw(&textRecord.head);
}

void FinishBlock(ImportRun& run) {
  uint8_t color = run.rulesInUse ? ChooseBlockColor(run.defaultColor) : run.defaultColor;
  lineTemplate.head.color = color;
  arcTemplate.head.color = color;
  run.moved = false;
  lineTemplate.head.lineStyle = kLineStyleSolid;
  switch (run.motionMode) {
    case kRapid:
      lineTemplate.head.lineStyle = kLineStyleDashed;
      AppendLine();
      break;
    case kFeed:
      AppendLine();
      break;
    case kClockwise:
    case kCounterClockwise:
      AppendArc(run);
      break;
    case kSetOrigin:
      run.origin = lineTemplate.end;
      break;
    default:
      break;
  }
  if (importOptions.flags & kFlagLineNumbers) AppendLineNumber(run);
}

}  // namespace

int ChooseArcCentre(Point current, Point target, const Point found[2],
                    bool counterClockwise) {
  float a1 = AngleTo(current, found[0]);
  float a2 = AngleTo(current, found[1]);
  float aE = AngleTo(current, target);
  bool t = a1 < a2;
  bool between = (a1 < aE && aE < a2) || (a2 < aE && aE < a1);
  bool second = between ? (counterClockwise == t) : (counterClockwise != t);
  return second ? 1 : 0;
}

bool SetIsoFileName(const char* path, size_t size) {
  size_t limit = size < kIsoFileNameSize ? size : kIsoFileNameSize;
  const void* end = memchr(path, '\0', limit);
  if (end == nullptr) return false;
  memcpy(isoFileName, path, static_cast<const char*>(end) - path + 1);
  return true;
}

int32_t ImportIsoFile() {
  static_assert(kPieceSize <= static_cast<int>(kLineBufferSize), "a piece fits");
  ImportRun run = {};
  if (!OpenTextFile(&run.file, isoFileName)) return CmdEnd();
  BeginRun(run);
  while (!run.stopped && ReadTextLine(run.lineBuffer, kPieceSize, &run.file)) {
    run.lineNo = NextLineNo(run.lineNo);
    ReadBlock(run);
    if (run.moved) FinishBlock(run);
  }
  CloseTextFile(&run.file);
  return CmdEnd();
}
