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
  const char* Here() const { return text_ + at_; }
  const char* End() const { return text_ + size_; }
  bool BlankBetween(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) {
      if (IsBlank(text_[i])) return true;
    }
    return false;
  }
  void MoveTo(size_t at) { at_ = at; }

 private:
  const char* text_;
  size_t size_;
  size_t at_ = 0;
};

// The common number: a sign, up to 9 digits and a point, no blank inside.
// False, with nothing read, for any other.
bool ReadPlainNumber(Cursor* in, NgcToken* token) {
  const char* at = in->Here();
  const char* end = in->End();
  bool negative = at < end && *at == '-';
  if (at < end && (*at == '-' || *at == '+')) ++at;
  // The digits before the point, then those after it, each run at once.
  uint32_t digits = 0;
  const char* first = at;
  while (at < end && static_cast<unsigned>(*at - '0') < 10) digits = digits * 10 + unsigned(*at++ - '0');
  int count = static_cast<int>(at - first), decimals = 0;
  bool point = at < end && *at == '.';
  if (point) {
    const char* fraction = ++at;
    while (at < end && static_cast<unsigned>(*at - '0') < 10) digits = digits * 10 + unsigned(*at++ - '0');
    decimals = static_cast<int>(at - fraction);
    count += decimals;
  }
  if (count > 9) return false;  // its digits no longer fit: summed one by one
  if (at < end && IsBlank(*at)) {
    const char* next = at;
    while (next < end && IsBlank(*next)) ++next;
    if (next < end && (IsDigit(*next) || *next == '.')) return false;  // "X 1 0"
  }
  token->numberBegin = static_cast<uint32_t>(in->At());
  token->numberEnd = static_cast<uint32_t>(in->At() + static_cast<size_t>(at - in->Here()));
  token->hasNumber = count > 0;
  token->hasPoint = point;
  double value = static_cast<double>(digits);
  if (decimals > 0) value /= kTens[decimals];
  token->value = negative ? -value : value;
  in->MoveTo(token->numberEnd);
  return true;
}

// A number after a letter: signs, digits, a point, digits, blanks allowed
// between them. The value is formed once from its digits, so that 0.1 is
// the double nearest to 0.1.
void ReadNumber(Cursor* in, NgcToken* token) {
  if (ReadPlainNumber(in, token)) return;
  bool negative = false;
  token->numberBegin = static_cast<uint32_t>(in->At());
  for (; in->Peek() == '+' || in->Peek() == '-'; in->SkipBlanks()) {
    if (in->Peek() == '-') negative = !negative;
    in->Skip();
    token->numberEnd = static_cast<uint32_t>(in->At());
  }
  // Up to 15 digits a double sums exactly; the digits after them only
  // count for the number's size.
  double digits = 0;
  int kept = 0, decimals = 0;
  for (;; in->SkipBlanks()) {
    char c = in->Peek();
    if (IsDigit(c)) {
      if (kept < 15) {
        digits = digits * 10 + (c - '0');
        kept += digits > 0 ? 1 : 0;
        if (token->hasPoint) ++decimals;
      } else if (!token->hasPoint) {
        --decimals;
      }
      token->hasNumber = true;
    } else if (c == '.' && !token->hasPoint) {
      token->hasPoint = true;
    } else {
      break;
    }
    in->Skip();
    token->numberEnd = static_cast<uint32_t>(in->At());
  }
  if (token->numberEnd < token->numberBegin) token->numberEnd = token->numberBegin;
  token->blanksInNumber = in->BlankBetween(token->numberBegin, token->numberEnd);
  double value = digits;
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
  token->numberBegin = static_cast<uint32_t>(in->At());
  int depth = 0;
  bool named = false;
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
    if (depth == 0 && IsLetter(c) && !named) break;
    named = named || c == '<';
    in->Skip();
    if (depth == 0 && c == '>') break;
  }
  token->numberEnd = static_cast<uint32_t>(in->At());
  token->blanksInNumber = in->BlankBetween(token->numberBegin, token->numberEnd);
}

// What follows an 'O' number: a keyword such as sub, call, while, or
// nothing (a program number).
void ReadOStatement(Cursor* in, NgcLine* line) {
  in->SkipBlanks();
  size_t start = in->At();
  while (IsLetter(in->Peek())) {
    line->oKeyword.push_back(static_cast<char>(in->Peek() | 0x20));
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
  token->letter = static_cast<char>(letter & ~0x20);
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
    // Made in its place: a token built aside and copied in is read back
    // before its fields' stores have landed.
    NgcToken& token = line->tokens.emplace_back();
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
      line->tokens.pop_back();
      line->assignment = true;  // the whole line sets a parameter
      return;
    } else {
      token.kind = c == '/' ? TokenKind::kBlockDelete
                   : c == '%' ? TokenKind::kPercent
                              : TokenKind::kOther;
      token.end = static_cast<uint32_t>(in.At());
    }
  }
}

void AppendNumber(const NgcToken& token, const std::string& line, bool integerPart,
                  std::string* out) {
  const char* at = line.data() + token.numberBegin;
  const char* end = line.data() + token.numberEnd;
  if (!token.blanksInNumber && !integerPart) {
    out->append(at, end);
    return;
  }
  for (; at < end; ++at) {
    if (integerPart && *at == '.') break;
    if (!IsBlank(*at)) out->push_back(*at);
  }
}
