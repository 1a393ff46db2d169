/*
 * Builds and compares strings for the rest of the host, keeping no state between calls, so their
 * order is free. The appending functions add to the end of the caller's string and leave what it
 * holds. Quoted text passes byte by byte through one escaper, and the case-blind tests all come
 * down to SameNoCase, which folds ASCII letters only.
 */
#include "host/base/text.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/base/float_text.h"

namespace {

void AppendEscaped(std::string* out, unsigned char c) {
  switch (c) {
    case '\n':
      out->append("\\n");
      return;
    case '\t':
      out->append("\\t");
      return;
    case '"':
      out->append("\\\"");
      return;
    case '\\':
      out->append("\\\\");
      return;
    default:
      break;
  }
  // Bytes from 0x7f up are escaped singly, so the result is printable ASCII: a UTF-8 é (C3 A9)
  // becomes \xc3\xa9.
  if (c < 0x20 || c >= 0x7f) {
    out->append("\\x");
    AppendHexByte(out, c);
  } else {
    out->push_back(static_cast<char>(c));
  }
}

}  // namespace

std::string Quote(const char* text) {
  std::string out = "\"";
  // A null pointer gives the same "" as an empty text.
  if (text) {
    for (const char* p = text; *p; ++p) AppendEscaped(&out, static_cast<unsigned char>(*p));
  }
  out.push_back('"');
  return out;
}

std::string Quote(const std::string& text) {
  std::string out;
  AppendQuoted(&out, text);
  return out;
}

void AppendQuoted(std::string* out, const std::string& text) {
  out->push_back('"');
  // Goes by the string's size, so a NUL inside comes out as \x00, where the pointer form of Quote
  // would stop.
  for (char c : text) AppendEscaped(out, static_cast<unsigned char>(c));
  out->push_back('"');
}

std::string FloatText(float value) {
  std::string out;
  AppendFloat(&out, value);
  return out;
}

void AppendFloat(std::string* out, float value) {
  char text[kFloatTextRoom];
  // By its size: a pair of pointers would take the slower way of a range.
  out->append(text, static_cast<size_t>(PutShortestFloat(text, value) - text));
}

void AppendNumber(std::string* out, long long value) {
  char text[24];
  // In 32 bits where it fits: on i386 the 64-bit digits take a call for
  // every division.
  std::to_chars_result r =
      value >= INT32_MIN && value <= INT32_MAX
          ? std::to_chars(text, text + sizeof(text), static_cast<int32_t>(value))
          : std::to_chars(text, text + sizeof(text), value);
  // to_chars writes no terminating NUL, so the length comes from r.ptr. The longest value,
  // -9223372036854775808, takes 20 of the 24 characters.
  out->append(text, static_cast<size_t>(r.ptr - text));
}

std::string HexWord(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
  std::string out;
  out.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) AppendHexByte(&out, bytes[i]);
  return out;
}

std::string LowerText(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = strlen(prefix);
  return text.size() >= n && SameNoCase(text.substr(0, n), prefix);
}

bool EndsWithNoCase(const std::string& text, const char* ending) {
  size_t n = strlen(ending);
  // The size test must come first: with a longer ending the unsigned subtraction would wrap and
  // substr would throw.
  return text.size() >= n && SameNoCase(text.substr(text.size() - n), ending);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(const std::string& text, const char* blanks) {
  size_t first = text.find_first_not_of(blanks);
  // Empty or all blanks: substr would throw on a start of npos.
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string WhyNotWhole(const std::string& text, size_t size) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) return "a NUL at character " + std::to_string(nul + 1);
  // Strictly less, to leave room for the NUL: 7 characters fit a size of 8, 8 don't. Size 0
  // refuses even an empty text.
  if (text.size() < size) return std::string();
  size_t most = size == 0 ? 0 : size - 1;
  return std::to_string(text.size()) + " characters, at most " + std::to_string(most);
}

std::string GroupedNumber(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 2130 gets one at i = 1, with 130
    // left. i > 0 keeps 130 from becoming ",130".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string CountedNumber(uint64_t value, const char* one, const char* many) {
  return GroupedNumber(value) + " " + (value == 1 ? one : many);
}
