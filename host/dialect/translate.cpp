#include "host/dialect/translate.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "host/dialect/g_codes.h"
#include "host/dialect/line_source.h"
#include "host/dialect/module_number.h"
#include "host/dialect/moves.h"
#include "host/dialect/ngc_line.h"

namespace {

// The module reads a line in pieces of so many characters.
constexpr size_t kPieceChars = 249;
constexpr size_t kFlushBytes = 1 << 20;

// The module's own state as the translation leaves it: where it draws
// from, the target its X and Y words build, its motion.
struct ModuleView {
  Point current{0, 0};
  Point target{0, 0};
  int motion = 0;
};

// A piece of the output line, and whether a blank goes before it.
struct Piece {
  std::string text;
  bool spaced = false;
  bool comment = false;
};

// The G words of the user's that the module would misread: G91 and G92
// (we write absolute coordinates in the machine's frame), the arc centre
// modes, and G92's kin.
bool DroppedG(int code) {
  return code == 910 || code == 901 || code == 911 || (code >= 920 && code <= 923);
}

bool IsModuleMotion(int code) { return code == 0 || code == 10 || code == 20 || code == 30; }

// The letters the module reads as integers: a fraction would ask the question.
bool IntegerLetter(char letter) {
  return letter == 'H' || letter == 'L' || letter == 'O' || letter == 'P' || letter == 'S' ||
         letter == 'T';
}

class Translator {
 public:
  Translator(const ProgramScan& scan, const ReadingSettings& settings, Translation* out)
      : scan_(scan), out_(out), relativeIJ_(settings.relativeIJ) {
    bool inches = scan.firstUnits == DrawingUnits::kInches;
    out->units = inches ? DrawingUnits::kInches : DrawingUnits::kMillimetres;
    machine_.drawingInInches = machine_.inches = inches;
    if (settings.divisorGiven) {
      machine_.wholeDivisorMm = machine_.wholeDivisorIn = *settings.divisorGiven;
      out->numberRule = "divided by " + std::to_string(*settings.divisorGiven) + " (--divisor)";
    } else if (scan.tapeFormat) {
      machine_.wholeDivisorMm = 1000;
      machine_.wholeDivisorIn = 10000;
      out->numberRule = std::string("read in the control's least increment, ") +
                        (inches ? "0.0001 in" : "0.001 mm") +
                        " (a '%' line, then a program number: the tape format)";
    } else {
      out->numberRule = "read as whole units";
    }
  }

  // The module's line for the user's line `text`, numbered `number` in the file.
  void Line(const std::string& text, uint64_t number, std::string* line);

 private:
  bool Inert(const NgcLine& ngc);
  void NoteOffsets(const BlockWords& words, uint64_t number);
  void Coordinates(const BlockMove& move, const BlockWords& words, std::vector<Piece>* group);
  void Assemble(const NgcLine& ngc, const std::string& text, const BlockWords& words,
                const BlockMove& move, bool inert, std::vector<Piece>* pieces);
  void Fit(std::vector<Piece>* pieces, size_t userChars, uint64_t number, std::string* line);

  const ProgramScan& scan_;
  Translation* out_;
  bool relativeIJ_;
  Machine machine_;
  ModuleView module_;
  NgcLine ngc_;
  BlockWords words_;
  bool ended_ = false;   // after M2 or M30: nothing more runs
  bool spaced_ = false;  // the user's line puts blanks between words
};

// A line that draws nothing: an O statement, or a line after the
// program's end. Its N words and comments stay. The blocks of a
// subprogram are drawn where it is defined, as if it were called there
// once: its calls can't be followed line for line.
bool Translator::Inert(const NgcLine& ngc) { return ended_ || !ngc.oKeyword.empty(); }

void Translator::NoteOffsets(const BlockWords& words, uint64_t number) {
  for (int code : words.gCodes) {
    int system = WorkOffsetOf(code);
    if (system && !machine_.offsetSet[system]) out_->unknownOffsets.Add(number);
  }
}

// The X, Y (and for an arc I, J) words that make the module draw `move`.
void Translator::Coordinates(const BlockMove& move, const BlockWords& words,
                             std::vector<Piece>* group) {
  auto axis = [&](char letter, float want, float* held, const NgcToken* user) {
    bool exact = user && user->hasPoint && machine_.Scale() == 1 && !machine_.incremental &&
                 machine_.Offset(letter == 'X' ? 0 : 1) == 0 && user->number[0] != '+';
    std::string number = exact && ModuleReadBack(user->number) == want ? user->number
                                                                        : ModuleNumber(want);
    if (!user && ModuleReadBack(number) == *held && !move.atRest) return;
    *held = ModuleReadBack(number);
    group->push_back(Piece{std::string(1, letter) + number, spaced_});
  };
  axis('X', move.end.x, &module_.target.x, words.axis[0]);
  axis('Y', move.end.y, &module_.target.y, words.axis[1]);
  if (move.atRest && group->empty()) {
    group->push_back(Piece{"X" + ModuleNumber(module_.target.x), spaced_});
  }
  if (move.kind == BlockMove::Kind::kArc) {
    // I and J as the module's setting takes them: from its own current point or absolute.
    float baseX = relativeIJ_ ? module_.current.x : 0.0f;
    float baseY = relativeIJ_ ? module_.current.y : 0.0f;
    group->push_back(Piece{"I" + ModuleNumber(move.centreX - baseX, baseX), spaced_});
    group->push_back(Piece{"J" + ModuleNumber(move.centreY - baseY, baseY), spaced_});
  }
}

// The user's words in their order, the module's words in their place:
// the coordinates where the user's first coordinate stood, the motion
// where the user's stood or in front of the coordinates.
void Translator::Assemble(const NgcLine& ngc, const std::string& text, const BlockWords& words,
                          const BlockMove& move, bool inert, std::vector<Piece>* pieces) {
  bool drawn = move.kind != BlockMove::Kind::kNone;
  int motion = drawn ? move.moduleMotion * 10 : -1;
  std::vector<Piece> group;
  if (drawn) Coordinates(move, words, &group);
  bool motionWritten = false, groupWritten = false;
  auto writeGroup = [&](bool spaced) {
    if (groupWritten) return;
    groupWritten = true;
    if (!group.empty()) group.front().spaced = spaced;
    if (!group.empty() && !motionWritten && module_.motion != motion / 10) {
      pieces->push_back(Piece{"G" + std::to_string(motion / 10), spaced});
      group.front().spaced = spaced_;
      motionWritten = true;
    }
    pieces->insert(pieces->end(), group.begin(), group.end());
  };
  for (const NgcToken& token : ngc.tokens) {
    std::string raw = text.substr(token.begin, token.end - token.begin);
    if (token.kind == TokenKind::kOther && inert) continue;  // an O statement's brackets
    if (token.kind == TokenKind::kBracketComment) continue;
    if (token.kind != TokenKind::kWord) {
      pieces->push_back(Piece{raw, token.spaceBefore, token.kind == TokenKind::kComment});
      continue;
    }
    char letter = token.letter;
    if (IsCoordinateLetter(letter) && letter != 'Z') {
      writeGroup(token.spaceBefore);
      continue;
    }
    if (letter == 'Z') writeGroup(token.spaceBefore);
    if (token.computed || !token.hasNumber || IsOtherLetter(letter) || letter == 'Q') continue;
    std::string word = std::string(1, letter) + token.number;
    if (letter == 'G') {
      int code = GCodeOf(token);
      if (DroppedG(code)) continue;
      if (IsModuleMotion(code)) {
        if (motionWritten) continue;
        int wanted = drawn ? motion : (code >= 20 && machine_.plane != 170 ? 10 : code);
        if (wanted != code) word = "G" + std::to_string(wanted / 10);
        module_.motion = wanted / 10;
        motionWritten = true;
      } else if (code % 10 != 0) {
        word = "G" + IntegerText(token);
      }
    } else if (IntegerLetter(letter)) {
      word = std::string(1, letter) + IntegerText(token);
      if (word.size() == 1 || word == "O-" || word.back() == '-' || word.back() == '+') continue;
    }
    pieces->push_back(Piece{word, token.spaceBefore});
  }
  writeGroup(spaced_);
  if (drawn && !group.empty()) {
    module_.motion = motion / 10;
    module_.current = module_.target;
  }
}

// Joins the pieces into the module's line, so that the module reads it in
// as many pieces as the user's line: none of ours cut at a seam, blanks
// to fill. Comments go where the line would be longer than the user's pieces.
void Translator::Fit(std::vector<Piece>* pieces, size_t userChars, uint64_t number,
                     std::string* line) {
  size_t seams = userChars == 0 ? 1 : (userChars + kPieceChars - 1) / kPieceChars;
  auto join = [&](bool comments) {
    line->clear();
    for (const Piece& piece : *pieces) {
      // A comment cut at a seam would be read as words from there on.
      bool uncut = seams == 1 || piece.text.size() <= kPieceChars;
      if (piece.comment && !(comments && uncut)) continue;
      size_t size = piece.text.size() + (piece.spaced ? 1 : 0);
      size_t used = line->size() % kPieceChars;
      bool cut = seams > 1 && used + size > kPieceChars && piece.text.size() <= kPieceChars;
      if (cut) line->append(kPieceChars - used, ' ');
      if (piece.spaced && !cut) line->push_back(' ');
      line->append(piece.text);
    }
    if (seams > 1 && line->size() <= kPieceChars * (seams - 1)) {
      line->append(kPieceChars * (seams - 1) + 1 - line->size(), ' ');
    }
    return line->size() <= kPieceChars * seams;
  };
  if (join(true) || join(false)) return;
  out_->longLines.Add(number);
}

void Translator::Line(const std::string& text, uint64_t number, std::string* line) {
  ReadNgcLine(text.data(), text.size(), &ngc_);
  SortWords(ngc_, &words_);
  spaced_ = false;
  for (size_t i = 1; i < ngc_.tokens.size(); ++i) spaced_ = spaced_ || ngc_.tokens[i].spaceBefore;
  BlockMove move;
  bool inert = Inert(ngc_);
  if (inert) {
    words_ = BlockWords();
    for (NgcToken& token : ngc_.tokens) {
      if (token.kind == TokenKind::kWord && token.letter != 'N') token.computed = true;
    }
  } else {
    NoteOffsets(words_, number);
    move = RunBlock(words_, &machine_);
    for (const NgcToken& token : ngc_.tokens) {
      bool m = token.kind == TokenKind::kWord && token.letter == 'M' && token.hasNumber;
      if (m && (std::lround(token.value) == 2 || std::lround(token.value) == 30)) ended_ = true;
    }
  }
  std::vector<Piece> pieces;
  Assemble(ngc_, text, words_, move, inert, &pieces);
  Fit(&pieces, text.size(), number, line);
  if (move.kind == BlockMove::Kind::kNone) return;
  if (move.projected) out_->projectedArcs.Add(number);
  for (size_t i = 0; i < move.holes.size(); ++i) out_->holes.Add(number);
  if (!move.through.empty() || !move.holes.empty()) {
    out_->extras.push_back(BlockExtras{out_->moves, move.through, move.holes});
  }
  ++out_->moves;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool TranslateProgram(int in, const ProgramScan& scan, const ReadingSettings& settings, int out,
                      Translation* translation, std::string* why) {
  Translator translator(scan, settings, translation);
  LineSource source(in);
  std::string text, line, buffer;
  uint64_t number = 0;
  while (source.Next(&text)) {
    translator.Line(text, ++number, &line);
    buffer += line;
    buffer.push_back('\n');
    if (buffer.size() >= kFlushBytes) {
      if (!WriteAll(out, buffer)) break;
      buffer.clear();
    }
  }
  if (source.Failed() || !WriteAll(out, buffer)) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}
