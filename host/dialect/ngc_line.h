// One line of an NC program as today's controllers read it: blanks and
// tabs anywhere outside comments mean nothing, letters of either case, a
// ';' comment to the end of the line, '(' comments, words whose value is a
// number, a '#' parameter or a '[' expression, and the 'O' statements of
// subprograms and loops. The line is only split here; what its words mean
// is the scanner's and the translator's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TokenKind : uint8_t {
  kWord,          // a letter and its value
  kComment,       // '(' up to ')', or to the end of the line without one
  kBracketComment,  // '[' up to ']' where a word would start, as some controls write notes
  kBlockDelete,   // '/'
  kPercent,       // '%'
  kOther,         // any character that starts nothing: kept as it stands
};

struct NgcToken {
  TokenKind kind = TokenKind::kOther;
  char letter = 0;          // the word's letter, upper case
  bool spaceBefore = false;  // blanks stood before it in the line
  bool hasNumber = false;    // digits were read
  bool hasPoint = false;     // the number was written with a decimal point
  bool computed = false;     // a '#' parameter or a '[' expression: no value known
  bool evaluated = false;    // such a value that the reading knows: it is in `value`
  double value = 0;          // the number, sign included
  bool blanksInNumber = false;  // blanks stand between the number's characters
  uint32_t begin = 0, end = 0;  // its characters in the line
  uint32_t numberBegin = 0, numberEnd = 0;  // those of its number, or of its '#' or '['
};

struct NgcLine {
  std::vector<NgcToken> tokens;
  int32_t semicolonAt = -1;  // where a ';' comment starts; -1 without one
  bool assignment = false;   // '#1 = 5', '#<depth> = ...': a parameter set
  // An 'O' word followed by a word such as sub, call, if, while: its keyword
  // in lower case; empty for a plain program number such as O1234.
  std::string oKeyword;
  bool ctrlZ = false;        // the line ends the file there
};

// Splits `text` (`size` characters, without its line feed) into tokens.
// `line` is cleared first; its storage is reused from line to line.
void ReadNgcLine(const char* text, size_t size, NgcLine* line);

// Appends the word's number as written in `line`, blanks taken out; only
// its integer part with `integerPart`, as the module's integer words (G, H,
// L, N, O, P, S, T) take it: "12000." and "12000.5" give "12000".
void AppendNumber(const NgcToken& token, const std::string& line, bool integerPart,
                  std::string* out);
