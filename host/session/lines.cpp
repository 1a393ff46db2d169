// The session language: one table of line kinds, and the lines that set up
// the drawing, the registry and print them.
#include "host/session/lines.h"
#include "host/session/runner.h"

#include <cmath>
#include <cstring>

#include "host/base/device.h"
#include "host/base/error.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/commands/commands.h"
#include "host/dialogs/dialogs.h"
#include "host/drawing/drawing.h"
#include "host/files/files.h"
#include "host/registry/registry.h"

namespace {

const char kNothingToUndo[] = "nothing to undo";

size_t Count(const SessionLine& line) { return line.words.size(); }

// A quoted word is never a keyword: `current "color" 3` is refused, while the same line without
// quotes is taken.
bool Is(const Word& word, const char* text) { return !word.quoted && word.text == text; }

// A text height: finite and above 0.
bool ReadTextHeight(const Word& word, float* height) {
  return ReadFloat(word, height) && std::isfinite(*height) && *height > 0;
}

// Each branch tests the word and its value together, so a known word with a value out of range,
// such as `current color 256`, falls through to the last branch and is reported as malformed with
// nothing changed.
bool RunCurrentLine(const SessionLine& line) {
  if (Count(line) != 3) return false;
  const Word& what = line.words[1];
  int64_t v = 0;
  float height = 0;
  if (Is(what, "color") && ReadInteger(line.words[2], 0, 255, &v)) {
    SetCurrentColor(static_cast<uint8_t>(v));
  } else if (Is(what, "layer") && ReadInteger(line.words[2], -32768, 32767, &v)) {
    SetCurrentLayer(static_cast<int16_t>(v));
  } else if (Is(what, "style") && ReadInteger(line.words[2], 0, 65535, &v)) {
    SetCurrentStyle(static_cast<uint16_t>(v));
  } else if (Is(what, "height") && ReadTextHeight(line.words[2], &height)) {
    SetTextHeight(height);
  } else {
    return false;
  }
  return true;
}

bool RunDecimalsLine(const SessionLine& line) {
  int64_t v = 0;
  if (Count(line) != 2 || !ReadInteger(line.words[1], 0, 255, &v)) return false;
  SetDecimals(static_cast<uint8_t>(v));
  return true;
}

bool RunLayerLine(const SessionLine& line, bool frozen) {
  int64_t v = 0;
  if (Count(line) != 2 || !ReadInteger(line.words[1], -32768, 32767, &v)) return false;
  SetLayerFrozen(static_cast<int16_t>(v), frozen);
  return true;
}

bool RunFreezeLine(const SessionLine& line) { return RunLayerLine(line, true); }
bool RunThawLine(const SessionLine& line) { return RunLayerLine(line, false); }

// One `add` line: the kind's word at `kind`, the numbers after it. An
// operator's drawing holds numbers only: NaN, the infinities and what
// rounds to them (1e999) are refused. After `add damaged` they are taken
// as they come, for the tests of what a damaged record may hold.
struct AddWords {
  // A reference, not a copy: an AddWords must not outlive the line it was made from.
  const SessionLine& line;
  size_t kind;
  bool damaged;
};

// Ends the session when a value read is not a finite number.
void CheckFinite(const AddWords& add, const Word& word, float value) {
  if (add.damaged || std::isfinite(value)) return;
  const char* why = "is beyond the float range";
  // The order of the tests picks the words. A NaN is named first; an infinity that was written as
  // one, as in "-INF", is found by its letters; what remains, such as 1e999, was a number in the
  // text and only overflowed when read.
  if (std::isnan(value)) {
    why = "is not a number";
  } else if (LowerText(word.text).find("inf") != std::string::npos) {
    why = "is infinite";
  }
  SessionError("add " + add.line.words[add.kind].text + ": " + Quote(word.text) + " " + why);
}

// False means that the word is no number at all, which the caller reports with the form of the
// line. A number that isn't finite ends the session in CheckFinite with a message of its own.
bool ReadNumber(const AddWords& add, size_t at, float* value) {
  const Word& word = add.line.words[at];
  if (!ReadFloat(word, value)) return false;
  CheckFinite(add, word, *value);
  return true;
}

bool ReadNumbers(const AddWords& add, size_t first, size_t count, float* out) {
  // The count has to match exactly, and is checked before any word is touched, so the loop can't
  // run past the line. `add circle 0 0 5 7` has six words where 2 + 3 are wanted, and is refused.
  if (Count(add.line) != first + count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!ReadNumber(add, first + i, &out[i])) return false;
  }
  return true;
}

bool AddPolylineFrom(const AddWords& add) {
  const SessionLine& line = add.line;
  size_t first = add.kind + 1;
  bool closed = Count(line) > first && Is(line.words[first], "closed");
  if (closed) ++first;
  // This can't wrap below zero: RunAddLine has made sure that the kind's word is there, and
  // `first` moves on only past a word that was found. For `add polyline closed 0 0 10 0 10 10` it
  // is 9 - 3 = 6, which makes three nodes.
  size_t numbers = Count(line) - first;
  // An odd count would leave an X without its Y. The limit is checked before the nodes are
  // allocated.
  if (numbers % 2 != 0 || numbers / 2 > kMaxPolylineNodes) return false;
  std::vector<Point> nodes(numbers / 2);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!ReadNumber(add, first + 2 * i, &nodes[i].x) ||
        !ReadNumber(add, first + 2 * i + 1, &nodes[i].y)) {
      return false;
    }
  }
  // Reached only when all the nodes have been read, so a bad word in the middle adds no part of
  // the polyline.
  AddPolyline(closed, nodes);
  return true;
}

// The forms of `add`: a known kind with the wrong words names its own form.
struct AddForm {
  const char* kind;
  size_t numbers;  // floats after the kind; texts and polylines read more
  const char* usage;
};

const AddForm kAddForms[] = {
    {"line", 4, "add line X1 Y1 X2 Y2"},  {"arc", 5, "add arc CX CY R START SWEEP"},
    {"circle", 3, "add circle CX CY R"},  {"point", 2, "add point X Y"},
    {"text", 2, "add text X Y \"TEXT\""}, {"polyline", 0, "add polyline [closed] X Y X Y ..."},
};

bool AddKnownKind(const AddWords& add, const AddForm& form) {
  std::string kind = form.kind;
  if (kind == "polyline") return AddPolylineFrom(add);
  size_t first = add.kind + 1;
  // Sized for the arc, which has the most numbers in kAddForms. A form with more would need a
  // larger array, since ReadNumbers writes form.numbers values here.
  float v[5];
  if (kind == "text") {
    // At least one word must follow the two coordinates. The text is the rest of the line from
    // there, so it may run over several words, and the count has no upper limit.
    if (Count(add.line) < first + 3 || !ReadNumber(add, first, &v[0]) ||
        !ReadNumber(add, first + 1, &v[1])) {
      return false;
    }
    AddText(v[0], v[1], RestOfLine(add.line, first + 2));
    return true;
  }
  if (!ReadNumbers(add, first, form.numbers, v)) return false;
  // Just one of these matches. A kind added to kAddForms without a branch here would be accepted
  // and draw nothing.
  if (kind == "line") AddLine(v[0], v[1], v[2], v[3]);
  if (kind == "arc") AddArc(v[0], v[1], v[2], v[3], v[4]);
  if (kind == "circle") AddCircle(v[0], v[1], v[2]);
  if (kind == "point") AddPoint(v[0], v[1]);
  return true;
}

bool RunAddLine(const SessionLine& line) {
  bool damaged = Count(line) > 1 && Is(line.words[1], "damaged");
  // `damaged` moves the kind's word from place 1 to place 2; what comes after it is read relative
  // to that place, so both forms share the same code.
  AddWords add{line, damaged ? size_t{2} : size_t{1}, damaged};
  // Covers `add` alone and `add damaged` with no kind after it. The false leads to the usage of
  // all the forms, as for an unknown kind below.
  if (Count(line) <= add.kind) return false;
  for (const AddForm& form : kAddForms) {
    if (!Is(line.words[add.kind], form.kind)) continue;
    if (!AddKnownKind(add, form)) {
      std::string usage = form.usage;
      // Four is the length of "add ", so the message reads "add damaged line X1 Y1 X2 Y2", in the
      // form that was typed.
      if (damaged) usage.insert(4, "damaged ");
      SessionError("malformed line, expected: " + usage);
    }
    return true;
  }
  return false;
}

bool RunOpenLine(const SessionLine& line) {
  if (Count(line) != 2) return false;
  const std::string& path = line.words[1].text;
  // Checked before the path is opened, so a device is refused by its name alone.
  if (IsRefusedDevice(path)) SessionError("cannot read " + path + ": " + kDeviceReason);
  std::string error;
  double tolerance = SessionFileOptions().chordTolerance;
  if (!OpenDxf(path, tolerance, &error)) SessionError(error);
  return true;
}

bool RunUndoLine(const SessionLine& line) {
  if (Count(line) != 1) return false;
  // An empty undo list is only said, not treated as an error, and the session goes on.
  if (!UndoLastStep()) Say(kNothingToUndo);
  return true;
}

bool RunTraceLine(const SessionLine& line) {
  if (Count(line) != 2) return false;
  bool on = Is(line.words[1], "on");
  if (!on && !Is(line.words[1], "off")) return false;
  // One switch drives both traces, so they can't get out of step through this line.
  SetTrace(on);
  SetOriginTrace(on);
  return true;
}

bool RunDumpLine(const SessionLine& line) {
  if (Count(line) == 1) {
    DumpDrawing();
  } else if (Count(line) == 2 && Is(line.words[1], "hex")) {
    DumpDrawingHex();
  } else {
    return false;
  }
  return true;
}

// Null until SetRunFileAt is called, and then saves go unchecked. Otherwise it gives the name of a
// file of the run that the path would overwrite, or an empty string when there is none.
std::string (*runFileAt)(const std::string& path) = nullptr;

bool RunSaveLine(const SessionLine& line) {
  if (Count(line) != 2) return false;
  const std::string& path = line.words[1].text;
  std::string input = runFileAt ? runFileAt(path) : std::string();
  std::string error;
  // Asked before SaveDrawing, since by the time the save had begun the input could already be
  // lost.
  if (!input.empty()) {
    SessionError("save " + path + " would write over " + input + ", the same file");
  } else if (!SaveDrawing(path, SessionFileOptions().pictures, &error)) {
    SessionError(error);
  }
  return true;
}

constexpr uint8_t kAnywhere = kAtTop | kInDialog;

// Each row gives the first word, its handler, the places where it may stand and the form shown
// when the handler refuses the line. A word has one row only, because the search stops at the
// first match; a line allowed both at the top and in a dialog takes kAnywhere.
const LineKind kLineKinds[] = {
    {"event", RunEventLine, kAtTop, "event CODE"},
    {"hostkey", RunHostkeyLine, kAtTop, "hostkey TEXT"},
    {"current", RunCurrentLine, kAtTop, "current color N | current layer N | current style N | current height H"},
    {"decimals", RunDecimalsLine, kAtTop, "decimals N"},
    {"freeze", RunFreezeLine, kAtTop, "freeze LAYER"},
    {"thaw", RunThawLine, kAtTop, "thaw LAYER"},
    {"ortho", RunOrthoLine, kAtTop, "ortho on | ortho off"},
    {"add", RunAddLine, kAtTop,
     "add line X1 Y1 X2 Y2 | add arc CX CY R START SWEEP | add circle CX CY R | "
     "add point X Y | add text X Y \"TEXT\" | add polyline [closed] X Y X Y ... | "
     "add damaged KIND ..."},
    {"open", RunOpenLine, kAtTop, "open FILE.dxf"},
    {"undo", RunUndoLine, kAtTop, "undo"},
    {"trace", RunTraceLine, kAtTop, "trace on | trace off"},
    {"command", RunCommandLine, kAtTop, "command NAME"},
    {"type", RunTypeLine, kAtTop, "type TEXT"},
    {"point", RunPointLine, kAtTop, "point X Y"},
    {"move", RunMoveLine, kAtTop, "move X Y"},
    {"select", RunSelectLine, kAtTop, "select all | select ID ..."},
    {"end", RunEndLine, kAtTop, "end"},
    {"cancel", RunCancelLine, kAtTop, "cancel"},
    {"hold", RunHoldLine, kAtTop, "hold shift | hold ctrl"},
    {"release", RunReleaseLine, kAtTop, "release shift | release ctrl"},
    {"file", RunFileLine, kAnywhere, "file PATH | file cancel"},
    {"answer", RunAnswerLine, kAnywhere,
     "answer yes | answer no | answer always yes | answer always no"},
    {"colorpick", RunColorpickLine, kAnywhere, "colorpick N | colorpick cancel"},
    {"set", RunSetLine, kInDialog, "set ID TEXT"},
    {"check", RunCheckLine, kInDialog, "check ID on | check ID off"},
    {"choose", RunChooseLine, kInDialog, "choose ID"},
    {"pick", RunPickLine, kInDialog, "pick ID ROW"},
    {"click", RunClickLine, kInDialog, "click ID"},
    {"show", RunShowLine, kInDialog, "show"},
    {"dump", RunDumpLine, kAnywhere, "dump | dump hex"},
    {"registry", RunRegistryLine, kAnywhere, "registry"},
    {"save", RunSaveLine, kAnywhere, "save FILE"},
};

const LineKind* FindLineKind(const Word& word) {
  // A quoted first word is text and never names a line kind, so `"undo"` ends as an unknown line.
  if (word.quoted) return nullptr;
  for (const LineKind& kind : kLineKinds) {
    if (word.text == kind.word) return &kind;
  }
  return nullptr;
}

}  // namespace

void SetRunFileAt(std::string (*check)(const std::string& path)) { runFileAt = check; }

bool RunRegistryLine(const SessionLine& line) {
  if (line.words.size() != 1) return false;
  RegistryImage image = StoreSnapshot();
  // Sorted in the snapshot, so the printed order doesn't depend on the order in which values were
  // stored. A key without values prints nothing.
  SortImage(&image);
  for (const RegistryKey& key : image.keys) {
    std::string path = Quote(key.path + "\\");
    for (const RegistryValue& value : key.values) {
      Say("value " + path + " " + Quote(value.name) + " " + std::to_string(value.data.size()) +
          " " + HexBytes(value.data.data(), value.data.size()));
    }
  }
  return true;
}

bool RunHostkeyLine(const SessionLine& line) {
  if (line.words.size() < 2) return false;
  SetHostKey(RestOfLine(line, 1));
  return true;
}

// The checks go from the word, to the place, to the form: a dialog line used at the top is
// reported for its place even when its words are wrong too.
void RunSessionLine(const SessionLine& line, bool inDialog) {
  const LineKind* kind = line.words.empty() ? nullptr : FindLineKind(line.words[0]);
  // An empty line counts as unknown as well. SessionError must not return here, since `kind` is
  // used right after it.
  if (!kind) SessionError("unknown line " + Quote(line.raw));
  if (inDialog && !(kind->places & kInDialog)) {
    SessionError(std::string("\"") + kind->word + "\" can't be used while dialog " +
                 Quote(OpenDialogName()) + " is open");
  }
  if (!inDialog && !(kind->places & kAtTop)) {
    SessionError(std::string("\"") + kind->word + "\" with no dialog open");
  }
  // A handler returns false only for a line of the wrong form, which is answered with its usage.
  // Failures of the work itself, such as a file that can't be opened, are raised inside the
  // handler with their own reason.
  if (!kind->run(line)) {
    SessionError(std::string("malformed line, expected: ") + kind->usage);
  }
}
