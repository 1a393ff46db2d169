/*
 * Recognises the O statements in a program's lines and keeps the bodies of subprograms for later
 * calls. OStatementOf gives a statement's kind and name; Open starts a body, Take adds lines to it
 * up to the matching endsub, and Find hands it out once closed. Take writes through defining_, so
 * it may run only between Open and that endsub.
 */
#include "host/dialect/subprograms.h"

#include <cmath>

namespace {

struct Keyword {
  const char* word;
  OStatementKind kind;
};
constexpr Keyword kKeywords[] = {
    {"sub", OStatementKind::kSub},         {"endsub", OStatementKind::kEndSub},
    {"call", OStatementKind::kCall},       {"return", OStatementKind::kReturn},
};

// A number's name as the controllers give it: its integer (O0100 is O100).
std::string NumberName(const NgcToken& word) {
  double value = std::fabs(word.value);
  // Written so that NaN fails it too: NaN, infinity and values from 1e15 up give an empty name,
  // not an out-of-range cast.
  if (!(value < 1e15)) return std::string();
  return std::to_string(static_cast<long long>(value + 0.5));
}

// A name in angle brackets in lower case, without blanks, as the controllers read it.
std::string BracketName(const NgcToken& word, const std::string& text) {
  std::string name;
  for (uint32_t i = word.numberBegin; i < word.numberEnd; ++i) {
    char c = text[i];
    if (c == '<' || c == '>' || c == ' ' || c == '\t') continue;
    name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  // The brackets are put back, so that o<100> stays apart from O100.
  return name.empty() ? name : "<" + name + ">";
}

}  // namespace

OStatement OStatementOf(const NgcLine& line, const std::string& text) {
  OStatement statement;
  if (line.oKeyword.empty()) return statement;
  statement.kind = OStatementKind::kControl;
  for (const Keyword& keyword : kKeywords) {
    if (line.oKeyword == keyword.word) statement.kind = keyword.kind;
  }
  for (const NgcToken& token : line.tokens) {
    if (token.kind != TokenKind::kWord || token.letter != 'O') continue;
    bool bracket = token.computed && token.numberBegin < token.numberEnd &&
                   text[token.numberBegin] == '<';
    if (bracket) statement.name = BracketName(token, text);
    if (!token.computed && token.hasNumber) statement.name = NumberName(token);
    break;
  }
  return statement;
}

void SubprogramBook::Open(const std::string& name) {
  definingName_ = name;
  // A second definition replaces the first. The pointer outlives later insertions, as
  // unordered_map does not move its elements.
  defining_ = &defined_[name];
  *defining_ = Subprogram();
}

bool SubprogramBook::Take(const OStatement& statement, const std::string& text, uint64_t number,
                          int32_t counterBefore) {
  // An endsub of another name is kept as a line of the body.
  if (statement.kind == OStatementKind::kEndSub && statement.name == definingName_) {
    defining_->closed = true;
    defining_ = nullptr;
    return true;
  }
  // The start is the text's size before the append: lines of 10 and 7 characters start at 0 and
  // 10.
  defining_->lines.push_back(BodyLine{defining_->text.size(), text.size(), number, counterBefore});
  defining_->text += text;
  return false;
}

const Subprogram* SubprogramBook::Find(const std::string& name) const {
  auto found = defined_.find(name);
  return found != defined_.end() && found->second.closed ? &found->second : nullptr;
}
