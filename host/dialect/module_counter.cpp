#include "host/dialect/module_counter.h"

#include <cstring>

namespace {

constexpr size_t kPieceChars = 249;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// An integer as the import's word reader takes it after its letter:
// blanks, then plus signs, then a minus; without digits the value stays
// (negated after a minus). 32-bit arithmetic, as the import's.
int32_t ReadIntAt(const char*& at, const char* end, int32_t value) {
  while (at < end && *at == ' ') ++at;
  while (at < end && *at == '+') ++at;
  bool minus = at < end && *at == '-';
  if (minus) ++at;
  if (at < end && *at >= '0' && *at <= '9') {
    uint32_t digits = 0;
    while (at < end && *at >= '0' && *at <= '9') digits = digits * 10u + uint32_t(*at++ - '0');
    value = static_cast<int32_t>(digits);
  }
  return minus ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

}  // namespace

void ModuleCounter::Read(const char* text, size_t size, uint32_t fileLine) {
  // The line feed is the last character of the last piece.
  for (size_t from = 0;; from += kPieceChars) {
    size_t to = from + kPieceChars < size + 1 ? from + kPieceChars : size;
    ReadPiece(text + from, text + to);
    if (noted_ && fileLine != 0) noted_->push_back(CountedLine{lineNo_, fileLine});
    if (from + kPieceChars > size) return;
  }
}

// Numbers, blanks and other characters never hold a letter, a parenthesis
// or a colon, so the words that matter are found by their letter alone.
int32_t ModuleCounter::ReadPiece(const char* at, const char* end) {
  lineNo_ = static_cast<int32_t>(static_cast<uint32_t>(lineNo_) + 1u);
  const void* nul = std::memchr(at, '\0', static_cast<size_t>(end - at));
  if (nul) end = static_cast<const char*>(nul);
  while (at < end) {
    char letter = Upper(*at++);
    if (letter == '(') {
      const void* close = std::memchr(at, ')', static_cast<size_t>(end - at));
      at = close ? static_cast<const char*>(close) + 1 : end;
    } else if (letter == ':' || letter == '=' || letter == '@') {
      return lineNo_;
    } else if (std::strchr("GHLNOPST", letter) && letter != '\0') {
      lastInt_ = ReadIntAt(at, end, lastInt_);
      if (letter == 'N') lineNo_ = lastInt_;
    }
  }
  return lineNo_;
}
