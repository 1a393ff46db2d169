/*
 * Turns what the scan counted and the translation recorded into the lines of text that tell the
 * user how the program was read. ReadingSummary puts FirstLine in front, then takes one of two
 * paths: NgcLines, with NgcUnitLines and CallLines, or ModuleLines. Add drops a sentence whose
 * construct did not occur, so a summary names only what the program holds. Nothing is kept between
 * calls, and the order of the statements is the order of the lines shown.
 */
#include "host/dialect/summary.h"

#include <algorithm>

#include "host/base/text.h"

namespace {

// Reasons named on the first line before the rest is left to "...".
constexpr size_t kReasonsShown = 4;

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return text;
}

// "G53 at line 5", "';' comments from line 1"
std::string AtOrFrom(const std::string& what, const FirstLines& lines) {
  return what + (lines.count == 1 ? " at line " : " from line ") + GroupedNumber(lines.first.front());
}

// "at line 5", "at lines 5, 9 (12 times)"
std::string Where(const FirstLines& lines) {
  std::string where = "at " + lines.Text();
  // The count is added only when there were more occurrences than lines kept: 12 with 2 lines kept
  // give "(12 times)", 2 with 2 lines kept give nothing more.
  if (lines.count > lines.first.size()) where += " (" + CountedNumber(lines.count, "time", "times") + ")";
  return where;
}

// The wording for Reasons and NgcUnitLines. A construct that OnlyNgcReads accepts needs a case
// here, or Reasons would print its place after an empty name.
std::string ConstructName(Construct c, const ProgramScan& scan) {
  switch (c) {
    case Construct::kSemicolonComment: return "';' comments";
    case Construct::kBracketComment: return "'[' comments";
    case Construct::kArcCentreMode: return scan.centreModes;
    case Construct::kPlaneArc: return scan.planes + " arcs";
    case Construct::kInches: return "G20";
    case Construct::kMillimetres: return "G21";
    case Construct::kCoordinateSet: return "G10";
    case Construct::kHome: return "G28/G30";
    case Construct::kMachineMove: return "G53";
    case Construct::kCannedCycle: return "drilling cycles";
    case Construct::kOtherLetter: return Joined(scan.otherLetters) + " words";
    case Construct::kParameter: return "parameters";
    case Construct::kControlWord: return "O statements";
    default: return std::string();
  }
}

// "';' comments from line 1, G91.1 at line 3": the constructs that chose
// the NGC reading, by their first lines.
std::string Reasons(const ProgramScan& scan) {
  std::vector<std::pair<uint64_t, std::string>> found;
  // Walks the enum by number, so its values must run without gaps from 0 up to kCount.
  for (int i = 0; i < static_cast<int>(Construct::kCount); ++i) {
    Construct c = static_cast<Construct>(i);
    const FirstLines& lines = scan.Of(c);
    // A construct not met must be skipped before AtOrFrom, as front() on an empty list is
    // undefined.
    if (!OnlyNgcReads(c) || lines.count == 0) continue;
    found.emplace_back(lines.first.front(), AtOrFrom(ConstructName(c, scan), lines));
  }
  // Only line numbers are compared; being stable, the sort leaves constructs first met on the same
  // line in the enum's order.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (size_t i = 0; i < found.size() && i < kReasonsShown; ++i) {
    text += (i ? ", " : "") + found[i].second;
  }
  // Five constructs give four reasons and ", ..."; exactly four give no dots.
  return found.size() > kReasonsShown ? text + ", ..." : text;
}

std::string FirstLine(const ReadingFacts& facts) {
  if (facts.ngc) {
    if (facts.asked == Dialect::kNgc) return "read as an NGC program (--dialect ngc)";
    // Without an explicit request the choice has to be explained: the constructs that led to it,
    // and the option that undoes it.
    return "read as an NGC program (" + Reasons(facts.scan) +
           "); --dialect module draws it as ISO does in the CAD host";
  }
  if (facts.asked == Dialect::kModule) return "read as ISO reads it in the CAD host (--dialect module)";
  return "read as ISO reads it in the CAD host (nothing in it that only today's controllers "
         "give a meaning to); --dialect ngc reads it as they do";
}

using Lines = std::vector<std::string>;

// The caller builds `text` before the count is looked at, even for a construct that never
// occurred. The expressions passed in must therefore cope with an empty list: Text() and Where are
// called that way, while AtOrFrom would read the front of an empty list.
void Add(Lines* out, const FirstLines& lines, const std::string& text) {
  if (lines.count > 0) out->push_back(text);
}

const char kNgcReadsIt[] = "; --dialect ngc reads it as today's controllers do";

// What the module's reading made of the constructs of today's controllers.
void ModuleLines(const ReadingFacts& facts, Lines* out) {
  const ProgramScan& scan = facts.scan;
  auto of = [&scan](Construct c) -> const FirstLines& { return scan.Of(c); };
  const FirstLines& comments = of(Construct::kSemicolonComment);
  Add(out, comments,
      CountedNumber(comments.count, "';' comment", "';' comments") + " asked the question (" +
          comments.Text() + ")");
  const FirstLines& brackets = of(Construct::kBracketComment);
  Add(out, brackets,
      CountedNumber(brackets.count, "'[' comment", "'[' comments") + " read as words (" +
          brackets.Text() + ")");
  const FirstLines& centres = of(Construct::kArcCentreMode);
  // G91.1 anywhere among the modes decides, so a program with both G90.1 and G91.1 gets "read as
  // G91".
  bool incremental = scan.centreModes.find("G91.1") != std::string::npos;
  Add(out, centres,
      scan.centreModes + " " + Where(centres) + " read as " + (incremental ? "G91" : "G90") +
          ": the drawing may be scaled" + kNgcReadsIt);
  const FirstLines& arcs = of(Construct::kPlaneArc);
  Add(out, arcs,
      CountedNumber(arcs.count, "arc", "arcs") + " of " + scan.planes + " drawn in the XY plane (" +
          arcs.Text() + "); --dialect ngc draws " + (arcs.count == 1 ? "its" : "their") +
          " projection on XY");
  const FirstLines& inches = of(Construct::kInches);
  Add(out, inches,
      "G20 " + Where(inches) + ": the inches are drawn as plain units, neither converted nor "
      "named; --dialect ngc names them");
  struct Moved {
    Construct c;
    const char* name;
  };
  // The module's reading gives these codes no meaning of their own and takes their coordinates as
  // a move, so one sentence serves all three.
  for (Moved moved : {Moved{Construct::kCoordinateSet, "G10"}, Moved{Construct::kHome, "G28/G30"},
                      Moved{Construct::kMachineMove, "G53"}}) {
    const FirstLines& lines = of(moved.c);
    Add(out, lines,
        std::string(moved.name) + " " + Where(lines) + ": its coordinates drawn as a move" +
            kNgcReadsIt);
  }
  const FirstLines& cycles = of(Construct::kCannedCycle);
  const FirstLines& letters = of(Construct::kCycleLetter);
  Add(out, cycles,
      CountedNumber(cycles.count, "drilling block", "drilling blocks") +
          " drawn as moves of the motion before them (" + cycles.Text() + ")" +
          (letters.count > 0 ? "; their R waits for the next arc as its radius" : "") +
          "; --dialect ngc draws a rapid move and a point for each hole");
  const FirstLines& others = of(Construct::kOtherLetter);
  Add(out, others,
      Joined(scan.otherLetters) + " words asked the question " + Where(others));
  // A divisor given for this run wins over the stored one. Dividing by 1 changes nothing, so no
  // line is written then: a given 1 silences it even where 1000 is stored.
  int32_t divisor = facts.settings.divisorGiven.value_or(facts.settings.storedDivisor);
  if (scan.noPoint.count > 0 && divisor != 1) {
    out->push_back(GroupedNumber(scan.noPoint.count) + " of " + GroupedNumber(scan.coordinates) +
                   " coordinates have no decimal point and were divided by " +
                   GroupedNumber(static_cast<uint64_t>(divisor)) + " (" + scan.noPoint.Text() + ")");
  }
}

const char* UnitsName(DrawingUnits units) {
  return units == DrawingUnits::kInches ? "inches" : "millimetres";
}

void NgcUnitLines(const ReadingFacts& facts, Lines* out) {
  const ProgramScan& scan = facts.scan;
  DrawingUnits units = facts.translation->units;
  // The construct is chosen to match the units drawn in, so that the line cited is the one that
  // names them: G20 for inches, G21 for millimetres.
  Construct named = units == DrawingUnits::kInches ? Construct::kInches : Construct::kMillimetres;
  const FirstLines& where = scan.Of(named);
  std::string line = std::string("drawn in ") + UnitsName(units);
  // Millimetres are also the translator's fallback, so without a G21 the line says that no units
  // were named. The test on the count also keeps AtOrFrom from an empty list.
  line += where.count > 0 ? " (" + AtOrFrom(ConstructName(named, scan), where) + ")"
                          : ": the program names no units";
  out->push_back(line);
  const FirstLines& switched = scan.Of(Construct::kUnitSwitch);
  Add(out, switched,
      "the program switches units " + Where(switched) + ": drawn in its first units, " +
          UnitsName(units) + ", converted");
  // Unlike in ModuleLines no divisor is tested: numberRule is shown even when it is "read as whole
  // units".
  if (scan.noPoint.count > 0) {
    out->push_back(GroupedNumber(scan.noPoint.count) + " of " + GroupedNumber(scan.coordinates) +
                   " coordinates have no decimal point: " + facts.translation->numberRule +
                   " (" + scan.noPoint.Text() + ")");
  }
}

// The subprograms' calls: followed, and why some were not.
void CallLines(const Translation& t, Lines* out) {
  Add(out, t.callsFollowed,
      CountedNumber(t.callsFollowed.count, "subprogram call", "subprogram calls") + " followed (" +
          t.callsFollowed.Text() +
          "): each draws the subprogram's blocks where it is called, in the modes and at the "
          "offsets reached there");
  Add(out, t.callsUndefined,
      "calls of subprograms not defined before them in the file not followed " +
          Where(t.callsUndefined));
  Add(out, t.callsTooDeep,
      "calls nested deeper than " + std::to_string(kMostNestedCalls) +
          " subprograms not followed " + Where(t.callsTooDeep));
  // capAt is the line at which following stopped, with 0 for a limit that was not reached.
  if (t.capAt != 0) {
    out->push_back("subprogram calls stopped at line " + GroupedNumber(t.capAt) + " after " +
                   GroupedNumber(kMostCalledLines) +
                   " blocks drawn from them: the calls from there on are not followed");
  }
}

// What the NGC reading did with what the module's words can't say, and
// what it could not draw.
void NgcLines(const ReadingFacts& facts, Lines* out) {
  const ProgramScan& scan = facts.scan;
  const Translation& t = *facts.translation;
  auto of = [&scan](Construct c) -> const FirstLines& { return scan.Of(c); };
  NgcUnitLines(facts, out);
  Add(out, t.projectedArcs,
      CountedNumber(t.projectedArcs.count, "arc", "arcs") + " of " + scan.planes + " drawn as " +
          (t.projectedArcs.count == 1 ? "its" : "their") + " projection on XY (" +
          t.projectedArcs.Text() + ")");
  // The translator adds a block's line once for each hole, so this counts holes, not blocks: one
  // block with 3 holes counts 3.
  Add(out, t.holes,
      CountedNumber(t.holes.count, "hole", "holes") +
          " of drilling cycles drawn as a rapid move and a point (" + t.holes.Text() + ")");
  Add(out, of(Construct::kOffset), "G92 " + Where(of(Construct::kOffset)) + ": coordinates offset");
  Add(out, of(Construct::kCoordinateSet),
      "G10 " + Where(of(Construct::kCoordinateSet)) + ": work offsets set, not drawn");
  Add(out, of(Construct::kMachineMove),
      "G53 " + Where(of(Construct::kMachineMove)) + ": machine coordinates, not drawn as moves");
  Add(out, of(Construct::kHome),
      "G28/G30 " + Where(of(Construct::kHome)) +
          ": drawn to the home position, taken as the machine's zero");
  // The translator records these only for a system whose offset the program had not set before the
  // block that selects it.
  Add(out, t.unknownOffsets,
      "work offsets G54 to G59 " + Where(t.unknownOffsets) +
          ": the control's own values are unknown, taken as 0");
  Add(out, of(Construct::kCutterRadius),
      "G41/G42 " + Where(of(Construct::kCutterRadius)) +
          ": cutter radius compensation not applied; the programmed path is drawn");
  Add(out, of(Construct::kOtherLetter),
      Joined(scan.otherLetters) + " words passed over " + Where(of(Construct::kOtherLetter)));
  // Counted by word, so two expressions in one block count twice; unevaluated gets the block's
  // line once, however many of its words failed.
  Add(out, t.evaluated, "expressions of the tool's position evaluated " + Where(t.evaluated));
  Add(out, t.unevaluated,
      "parameters and expressions not evaluated " + Where(t.unevaluated) +
          ": their words are left out");
  CallLines(t, out);
  Add(out, t.controlStatements,
      "conditions and loops not followed " + Where(t.controlStatements) +
          ": their blocks are drawn once, as they stand");
  Add(out, of(Construct::kSubprogramCall),
      "M98 subprogram calls not followed " + Where(of(Construct::kSubprogramCall)));
  // 249 is the translator's kPieceChars written out by hand, so the two have to change together. A
  // line is counted when, even without its comments, it needs more pieces than the user's own line
  // took.
  Add(out, t.longLines,
      CountedNumber(t.longLines.count, "line", "lines") +
          " longer than 249 characters once translated: the import numbers them in pieces (" +
          t.longLines.Text() + ")");
}

}  // namespace

std::vector<std::string> ReadingSummary(const ReadingFacts& facts) {
  Lines out{FirstLine(facts)};
  // Both tests matter: NgcLines dereferences translation unchecked, and that is null for the
  // module's reading.
  if (facts.ngc && facts.translation) {
    NgcLines(facts, &out);
  } else {
    ModuleLines(facts, &out);
  }
  return out;
}
