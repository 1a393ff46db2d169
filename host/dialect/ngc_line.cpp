#include "host/dialect/ngc_line.h"

#include <cctype>
#include <cmath>

namespace {

constexpr char kCtrlZ = 0x1A;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Powers of ten that a double holds exactly.
constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                            1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16,
                            1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

class Cursor {
 public:
  Cursor(const char* text, size_t size) : text_(text), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  char Peek() const { return AtEnd() ? 0 : text_[at_]; }
  void Skip() { ++at_; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[at_])) ++at_;
  }
  size_t At() const { return at_; }
  void MoveTo(size_t at) { at_ = at; }

 private:
  const char* text_;
  size_t size_;
  size_t at_ = 0;
};

// A number after a letter: signs, digits, a point, digits, blanks allowed
// between them. The value is formed once from its digits, so that 0.1 is
// the double nearest to 0.1.
void ReadNumber(Cursor* in, NgcToken* token) {
  bool negative = false;
  for (in->SkipBlanks(); in->Peek() == '+' || in->Peek() == '-'; in->SkipBlanks()) {
    if (in->Peek() == '-') negative = !negative;
    token->number.push_back(in->Peek());
    in->Skip();
  }
  uint64_t digits = 0;
  int decimals = 0;
  for (;; in->SkipBlanks()) {
    char c = in->Peek();
    if (IsDigit(c)) {
      if (digits < (1ull << 60) / 10) {
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (token->hasPoint) ++decimals;
      } else if (!token->hasPoint) {
        --decimals;  // a digit beyond what is kept still counts for the size
      }
      token->hasNumber = true;
    } else if (c == '.' && !token->hasPoint) {
      token->hasPoint = true;
    } else {
      break;
    }
    token->number.push_back(c);
    in->Skip();
  }
  double value = static_cast<double>(digits);
  if (decimals > 0) {
    value = decimals <= 22 ? value / kTens[decimals] : value / std::pow(10.0, decimals);
  } else if (decimals < 0) {
    value *= std::pow(10.0, -decimals);
  }
  token->value = negative ? -value : value;
}

// '#' parameters ('#12', '#<name>') and '[' expressions, as a word's value.
void ReadComputed(Cursor* in, NgcToken* token) {
  token->computed = true;
  int depth = 0;
  while (!in->AtEnd()) {
    char c = in->Peek();
    if (c == '[') ++depth;
    if (c == ']' && --depth <= 0) {
      in->Skip();
      if (depth == 0) break;
      continue;
    }
    if (depth == 0 && c != '#' && c != '<' && c != '>' && !IsDigit(c) && !IsLetter(c) &&
        c != '_' && c != '.' && c != '-' && !IsBlank(c)) {
      break;
    }
    // A name in angle brackets may hold letters; outside one a letter ends it.
    if (depth == 0 && IsLetter(c) && token->number.find('<') == std::string::npos) break;
    if (depth == 0 && c == '>') {
      token->number.push_back(c);
      in->Skip();
      break;
    }
    token->number.push_back(c);
    in->Skip();
  }
}

// What follows an 'O' number: a keyword such as sub, call, while, or
// nothing (a program number).
void ReadOStatement(Cursor* in, NgcLine* line) {
  in->SkipBlanks();
  size_t start = in->At();
  while (IsLetter(in->Peek())) {
    line->oKeyword.push_back(static_cast<char>(std::tolower(in->Peek())));
    in->Skip();
  }
  // A letter that is a word of its own (O1000 M99) is no keyword.
  if (line->oKeyword.size() < 2) {
    line->oKeyword.clear();
    in->MoveTo(start);
  }
}

void ReadWord(Cursor* in, char letter, NgcLine* line, NgcToken* token) {
  token->kind = TokenKind::kWord;
  token->letter = static_cast<char>(std::toupper(letter));
  in->SkipBlanks();
  char c = in->Peek();
  if (c == '#' || c == '[' || (token->letter == 'O' && c == '<')) {
    ReadComputed(in, token);
  } else {
    ReadNumber(in, token);
  }
  token->end = static_cast<uint32_t>(in->At());
  if (token->letter == 'O') {
    ReadOStatement(in, line);
    if (!line->oKeyword.empty()) token->end = static_cast<uint32_t>(in->At());
  }
}

}  // namespace

void ReadNgcLine(const char* text, size_t size, NgcLine* line) {
  line->tokens.clear();
  line->semicolonAt = -1;
  line->assignment = false;
  line->oKeyword.clear();
  line->ctrlZ = false;
  Cursor in(text, size);
  bool blank = false;
  while (!in.AtEnd()) {
    char c = in.Peek();
    if (c == kCtrlZ) {
      line->ctrlZ = true;
      return;
    }
    if (IsBlank(c)) {
      blank = true;
      in.Skip();
      continue;
    }
    if (c == ';') {
      line->semicolonAt = static_cast<int32_t>(in.At());
      return;
    }
    NgcToken token;
    token.spaceBefore = blank;
    token.begin = static_cast<uint32_t>(in.At());
    blank = false;
    in.Skip();
    if (c == '(') {
      token.kind = TokenKind::kComment;
      while (!in.AtEnd() && in.Peek() != ')' && in.Peek() != kCtrlZ) in.Skip();
      if (in.Peek() == ')') in.Skip();
      token.end = static_cast<uint32_t>(in.At());
    } else if (c == '[') {
      token.kind = TokenKind::kBracketComment;
      while (!in.AtEnd() && in.Peek() != ']' && in.Peek() != kCtrlZ) in.Skip();
      if (in.Peek() == ']') in.Skip();
      token.end = static_cast<uint32_t>(in.At());
    } else if (IsLetter(c)) {
      ReadWord(&in, c, line, &token);
    } else if (c == '#') {
      line->assignment = true;  // the whole line sets a parameter
      return;
    } else {
      token.kind = c == '/' ? TokenKind::kBlockDelete
                   : c == '%' ? TokenKind::kPercent
                              : TokenKind::kOther;
      token.end = static_cast<uint32_t>(in.At());
    }
    line->tokens.push_back(std::move(token));
  }
}

std::string IntegerText(const NgcToken& token) {
  std::string text;
  for (char c : token.number) {
    if (c == '.') break;
    text.push_back(c);
  }
  return text;
}
