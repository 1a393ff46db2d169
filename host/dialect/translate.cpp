#include "host/dialect/block_translator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/dialect/g_codes.h"
#include "host/dialect/module_number.h"
#include "host/dialect/moves.h"
#include "host/dialect/ngc_line.h"
#include "host/dialect/position_expression.h"

namespace {

// The module reads a line in pieces of so many characters.
constexpr size_t kPieceChars = 249;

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

}  // namespace

BlockTranslator::BlockTranslator(const ProgramScan& scan, const ReadingSettings& settings,
                                 Translation* out)
    : out_(out), relativeIJ_(settings.relativeIJ) {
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

void BlockTranslator::NoteOffsets(const BlockWords& words, uint64_t number) {
  for (int code : words) {
    int system = WorkOffsetOf(code);
    if (system && !machine_.offsetSet[system]) out_->unknownOffsets.Add(number);
  }
}

// The X, Y (and for an arc I, J) words that make the module draw `move`.
// A number the user wrote as the module reads it, with a decimal point and
// untouched by units, offsets and the distance mode, stays as written.
void BlockTranslator::Coordinates(const BlockMove& move, const BlockWords& words) {
  bool asWritten = move.endFromWords && machine_.Scale() == 1 && !machine_.incremental;
  auto axis = [&](char letter, int index, float want, float* held) {
    const NgcToken* user = words.axis[index];
    size_t begin = scratch_.size();
    scratch_.push_back(letter);
    if (asWritten && user && user->hasPoint && !user->evaluated && machine_.Offset(index) == 0) {
      AppendNumber(*user, text_, false, &scratch_);
    } else {
      scratch_ += ModuleNumber(want);
    }
    float read = ModuleReadBack(scratch_.data() + begin + 1, scratch_.size() - begin - 1);
    if (!user && read == *held && !move.atRest) {
      scratch_.resize(begin);
      return;
    }
    *held = read;
    group_.push_back(Piece{begin, scratch_.size(), spaced_});
  };
  axis('X', 0, move.end.x, &module_.target.x);
  axis('Y', 1, move.end.y, &module_.target.y);
  if (move.kind == BlockMove::Kind::kArc) {
    // I and J as the module's setting takes them: from its own current point or absolute.
    float baseX = relativeIJ_ ? module_.current.x : 0.0f;
    float baseY = relativeIJ_ ? module_.current.y : 0.0f;
    AddPiece("I" + ModuleNumber(move.centreX - baseX, baseX), spaced_, &group_);
    AddPiece("J" + ModuleNumber(move.centreY - baseY, baseY), spaced_, &group_);
  }
}

void BlockTranslator::AddPiece(const std::string& text, bool spaced, std::vector<Piece>* to) {
  size_t begin = scratch_.size();
  scratch_ += text;
  to->push_back(Piece{begin, scratch_.size(), spaced});
}

// The module's word for one of the user's words, into the scratch; false
// for a word the module is not to see.
bool BlockTranslator::Word(const NgcToken& token, int motion, bool drawn, bool* motionWritten) {
  char letter = token.letter;
  if (token.computed || token.evaluated || !token.hasNumber || IsOtherLetter(letter) || letter == 'Q') return false;
  size_t begin = scratch_.size();
  scratch_.push_back(letter);
  if (letter == 'G') {
    int code = GCodeOf(token);
    if (DroppedG(code)) return false;
    if (IsModuleMotion(code)) {
      if (*motionWritten) return false;
      int wanted = drawn ? motion : (code >= 20 && machine_.plane != 170 ? 10 : code);
      if (wanted != code) {
        scratch_ += std::to_string(wanted / 10);
      } else {
        AppendNumber(token, text_, false, &scratch_);
      }
      module_.motion = wanted / 10;
      *motionWritten = true;
      return true;
    }
  }
  bool integer = IntegerLetter(letter) || (letter == 'G' && GCodeOf(token) % 10 != 0);
  AppendNumber(token, text_, integer, &scratch_);
  char last = scratch_.back();
  return scratch_.size() > begin + 1 && last != '-' && last != '+';
}

// The user's words in their order, the module's words in their place:
// the coordinates where the user's first coordinate stood, the motion
// where the user's stood or in front of the coordinates.
void BlockTranslator::Assemble(const BlockMove& move, bool inert) {
  scratch_.clear();
  pieces_.clear();
  group_.clear();
  bool drawn = move.kind != BlockMove::Kind::kNone;
  int motion = drawn ? move.moduleMotion * 10 : -1;
  if (drawn) Coordinates(move, words_);
  bool motionWritten = false, groupWritten = false;
  auto writeGroup = [&](bool spaced) {
    if (groupWritten || group_.empty()) return;
    groupWritten = true;
    group_.front().spaced = spaced;
    if (!motionWritten && module_.motion != motion / 10) {
      AddPiece("G" + std::to_string(motion / 10), spaced, &pieces_);
      group_.front().spaced = spaced_;
      motionWritten = true;
    }
    pieces_.insert(pieces_.end(), group_.begin(), group_.end());
  };
  for (const NgcToken& token : ngc_.tokens) {
    if (token.kind == TokenKind::kOther && inert) continue;  // an O statement's brackets
    if (token.kind == TokenKind::kBracketComment) continue;
    if (token.kind != TokenKind::kWord) {
      size_t begin = scratch_.size();
      scratch_.append(text_, token.begin, token.end - token.begin);
      pieces_.push_back(Piece{begin, scratch_.size(), token.spaceBefore,
                              token.kind == TokenKind::kComment});
      continue;
    }
    if (IsCoordinateLetter(token.letter)) {
      writeGroup(token.spaceBefore);
      if (token.letter != 'Z') continue;
    }
    size_t begin = scratch_.size();
    if (Word(token, motion, drawn, &motionWritten)) {
      pieces_.push_back(Piece{begin, scratch_.size(), token.spaceBefore});
    } else {
      scratch_.resize(begin);
    }
  }
  writeGroup(spaced_);
  if (groupWritten) {
    module_.motion = motion / 10;
    module_.current = module_.target;
  }
}

// Joins the pieces into the module's line, so that the module reads it in
// as many pieces as the user's line: none of ours cut at a seam, blanks
// to fill. Comments go where the line would be longer than the user's pieces.
void BlockTranslator::Fit(size_t userChars, uint64_t number, std::string* line) {
  size_t seams = userChars == 0 ? 1 : (userChars + kPieceChars - 1) / kPieceChars;
  auto join = [&](bool comments) {
    line->clear();
    for (const Piece& piece : pieces_) {
      size_t chars = piece.end - piece.begin;
      // A comment cut at a seam would be read as words from there on.
      bool uncut = seams == 1 || chars <= kPieceChars;
      if (piece.comment && !(comments && uncut)) continue;
      size_t used = line->size() % kPieceChars;
      bool cut = seams > 1 && used + chars + (piece.spaced ? 1 : 0) > kPieceChars &&
                 chars <= kPieceChars;
      if (cut) line->append(kPieceChars - used, ' ');
      if (piece.spaced && !cut) line->push_back(' ');
      line->append(scratch_, piece.begin, chars);
    }
    if (seams > 1 && line->size() <= kPieceChars * (seams - 1)) {
      line->append(kPieceChars * (seams - 1) + 1 - line->size(), ' ');
    }
    return line->size() <= kPieceChars * seams;
  };
  if (join(true) || join(false)) return;
  out_->longLines.Add(number);
}

namespace {

// Two floats that differ only as the module's reading of a number differs
// from the float nearest to it: by its last bits.
bool Alike(float a, float b) {
  return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(b));
}

// The G codes whose blocks the module reads as a controller does, when
// their words do too: the motions of G17 and the modes that draw nothing.
bool VerbatimG(int code) {
  if (code % 10 != 0) return false;
  switch (code) {
    case 100: case 180: case 190: case 200: case 210: case 280: case 300: case 530:
    case 730: case 800: case 910: case 920:
      return false;
    default:
      return !IsCycleCode(code);
  }
}

// How close to its diameter an R arc's chord comes before the module's
// own reading of R is no longer trusted to find its centre.
constexpr double kHalfCircleMargin = 1e-4;

}  // namespace

// Whether the module, reading the user's line itself, draws what the
// controller does, so that the line goes to it as it stands: words the
// module reads alike, numbers with a point where they are lengths, the
// machine's frame that of the program, the module where the tool is.
// Where so, the module's state is brought on as the module will read it.
bool BlockTranslator::Verbatim(const BlockMove& move, Point start) {
  if (ngc_.semicolonAt >= 0 || ngc_.assignment || !ngc_.oKeyword.empty()) return false;
  if (std::memchr(text_.data(), '\t', text_.size())) return false;
  bool drawn = move.kind != BlockMove::Kind::kNone;
  bool arc = move.kind == BlockMove::Kind::kArc;
  if (drawn && (!move.endFromWords || move.projected || !move.through.empty())) return false;
  if (machine_.Scale() != 1 || machine_.incremental || machine_.plane != 170 ||
      machine_.Offset(0) != 0 || machine_.Offset(1) != 0) {
    return false;
  }
  if (arc && !(relativeIJ_ && machine_.centresIncremental)) return false;
  int motion = module_.motion;
  const NgcToken* given[2] = {nullptr, nullptr};
  bool radius = false, offsets = false;
  for (const NgcToken& token : ngc_.tokens) {
    if (token.kind == TokenKind::kOther || token.kind == TokenKind::kBracketComment) return false;
    if (token.kind != TokenKind::kWord) continue;
    if (token.computed || token.evaluated || !token.hasNumber || token.blanksInNumber) {
      return false;
    }
    if (token.numberBegin != token.begin + 1) return false;  // a blank after the letter
    char letter = token.letter;
    if (IntegerLetter(letter) && token.hasPoint) return false;
    switch (letter) {
      case 'N': case 'F': case 'D': case 'M': case 'Z': case 'H': case 'L': case 'O': case 'P':
      case 'S': case 'T':
        break;
      case 'G': {
        int code = GCodeOf(token);
        if (!VerbatimG(code)) return false;
        if (IsModuleMotion(code)) motion = code / 10;
        break;
      }
      case 'X': case 'Y':
        if (!token.hasPoint) return false;
        given[letter - 'X'] = &token;
        break;
      case 'I': case 'J':
        if (!arc || !token.hasPoint) return false;
        offsets = true;
        break;
      case 'R':
        if (!arc || !token.hasPoint || token.value <= 0) return false;
        // Near the half circle the module's 32-bit circles may miss each
        // other where the controller's tolerance still cuts the arc.
        if (std::hypot(double(move.end.x) - start.x, double(move.end.y) - start.y) >
            2 * token.value * (1 - kHalfCircleMargin)) {
          return false;
        }
        radius = true;
        break;
      default:
        return false;
    }
  }
  if (radius && offsets) return false;
  if (drawn && (motion != move.moduleMotion || !Alike(module_.current.x, start.x) ||
                !Alike(module_.current.y, start.y) || module_.current.x != module_.target.x ||
                module_.current.y != module_.target.y)) {
    return false;
  }
  Point target = module_.target;
  float* held[2] = {&target.x, &target.y};
  float ends[2] = {move.end.x, move.end.y};
  for (int a = 0; a < 2; ++a) {
    if (given[a]) {
      *held[a] = ModuleReadBack(text_.data() + given[a]->numberBegin,
                                given[a]->numberEnd - given[a]->numberBegin);
    } else if (drawn && !Alike(*held[a], ends[a])) {
      return false;  // the module's target is not where the tool stands
    }
  }
  if (!drawn && (given[0] || given[1])) return false;
  module_.motion = motion;
  if (drawn) module_.current = module_.target = target;
  return true;
}

void BlockTranslator::Read(const char* text, size_t size) {
  text_.assign(text, size);
  ReadNgcLine(text_.data(), text_.size(), &ngc_);
}

// The '#' parameters and '[' expressions of the line that hold nothing
// but numbers and the tool's position, given their values.
void BlockTranslator::Evaluate(uint64_t number) {
  Axes program;
  bool placed = false;
  bool unknown = ngc_.assignment;
  for (NgcToken& token : ngc_.tokens) {
    if (token.kind != TokenKind::kWord || !token.computed || token.letter == 'O') continue;
    for (int a = 0; a < 3 && !placed; ++a) {  // the position before the block, once
      program[a] = (machine_.position[a] - machine_.Offset(a)) / machine_.Scale();
    }
    placed = true;
    double value;
    if (!PositionExpression(text_.data() + token.numberBegin, token.numberEnd - token.numberBegin,
                            program, &value)) {
      unknown = true;
      continue;
    }
    token.computed = false;
    token.evaluated = token.hasNumber = token.hasPoint = true;
    token.value = value;
    out_->evaluated.Add(number);
  }
  if (unknown) out_->unevaluated.Add(number);
}

const std::string& BlockTranslator::Translate(uint64_t number, bool inert) {
  inert = inert || ended_;
  if (!inert) Evaluate(number);
  SortWords(ngc_, &words_);
  spaced_ = false;
  for (size_t i = 1; i < ngc_.tokens.size(); ++i) spaced_ = spaced_ || ngc_.tokens[i].spaceBefore;
  BlockMove move;
  Point start{static_cast<float>(machine_.position.x), static_cast<float>(machine_.position.y)};
  if (inert) {
    words_ = BlockWords();
    for (NgcToken& token : ngc_.tokens) {
      if (token.kind == TokenKind::kWord && token.letter != 'N') token.computed = true;
    }
  } else {
    NoteOffsets(words_, number);
    move = RunBlock(words_, &machine_);
    out_->zLowest = machine_.zLowest;
    out_->zHighest = machine_.zHighest;
    for (const NgcToken& token : ngc_.tokens) {
      bool m = token.kind == TokenKind::kWord && token.letter == 'M' && token.hasNumber;
      int code = m ? GCodeOf(token) : 0;  // the M code times ten
      if (code == 20 || code == 300) ended_ = true;
    }
  }
  const std::string* line = &text_;
  if (inert || !Verbatim(move, start)) {
    Assemble(move, inert);
    Fit(text_.size(), number, &line_);
    line = &line_;
  }
  if (move.kind == BlockMove::Kind::kNone) return *line;
  if (move.projected) out_->projectedArcs.Add(number);
  for (size_t i = 0; i < move.holes.size(); ++i) out_->holes.Add(number);
  if (!move.through.empty() || !move.holes.empty()) {
    out_->extras.push_back(BlockExtras{out_->moves, move.through, move.holes});
  }
  ++out_->moves;
  return *line;
}
