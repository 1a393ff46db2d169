// Text helpers of the whole host: quoting for the transcript, numbers as
// text, hex, ASCII case folding and trimming.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A text in double quotes with \n, \t, \", \\ and \xHH escapes.
std::string Quote(const char* text);
std::string Quote(const std::string& text);
// The same appended to *out, as are the numbers below.
void AppendQuoted(std::string* out, const std::string& text);
// The shortest text that reads back to the same 32-bit float.
std::string FloatText(float value);
void AppendFloat(std::string* out, float value);
// An integer in decimal.
void AppendNumber(std::string* out, long long value);

// 0x and eight upper-case hex digits, as results and codes are shown.
std::string HexWord(uint32_t value);
// Two lower-case hex digits a byte, nothing between them.
std::string HexBytes(const uint8_t* bytes, size_t count);
// The two lower-case hex digits of one byte.
inline void AppendHexByte(std::string* out, uint8_t byte) {
  static const char kDigits[] = "0123456789abcdef";
  out->push_back(kDigits[byte >> 4]);
  out->push_back(kDigits[byte & 15]);
}

// ASCII case folding: other bytes stay as they are.
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string LowerText(std::string text);
std::string UpperText(std::string text);
bool SameNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const char* prefix);
bool EndsWithNoCase(const std::string& text, const char* ending);

// The last part of a path, after its last slash or backslash.
std::string BaseName(const std::string& path);

// The text without the characters of `blanks` at either end.
std::string Trimmed(const std::string& text, const char* blanks = " \t");

// Why `text` can't be written whole, with its NUL, into a buffer of `size`
// bytes: too long, or a NUL of its own that would end it early. Empty when
// it can.
std::string WhyNotWhole(const std::string& text, size_t size);
// A count with commas between groups of three digits: 55,353,450.
std::string GroupedNumber(uint64_t value);
// The count and its noun: "1 entity", "2,130 entities".
std::string CountedNumber(uint64_t value, const char* one, const char* many);
