/*
 * Turns rule words, from the command line or a rules text, into the colour and dot rules of an
 * ImportOptions record. A word is split from its right end: the colour after the last '=', then
 * the codes, each checked by ParseCode. ApplyRuleWords writes lists of words into the record and
 * leaves alone a kind of rule that has no words. ReadRulesText checks every line first, then
 * clears both kinds and hands its lists to ApplyRuleWords. Failures come back as false with a
 * sentence in *why.
 */
#include "host/session/rule_words.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kDefaultDotRadius = 0.5f;

struct NamedColor {
  const char* name;
  uint8_t index;
};
const NamedColor kNamedColors[] = {
    {"red", 1}, {"yellow", 2}, {"green", 3}, {"cyan", 4},
    {"blue", 5}, {"magenta", 6}, {"white", 7},
};

// Carriage returns go too, so a line of a CR LF text split at its line feeds ends clean.
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A letter alone, or a letter and an integer with an optional sign, in at
// most five characters; empty for no code.
bool ParseCode(const std::string& text, Code* code, std::string* why) {
  // The code is zeroed first and the word must be shorter than kCodeSize, so what is copied in
  // stays NUL-terminated. An empty word succeeds and leaves the code empty; a caller that needs a
  // code has to check for that.
  std::string word = Trimmed(text);
  std::memset(*code, 0, sizeof *code);
  if (word.empty()) return true;
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Index of the first digit: 1 for "G81", 2 for "M-5". A sign with nothing after it, as in "M-",
  // has size 2, not above 2, and is refused.
  size_t digits = word.size() > 1 && (word[1] == '-' || word[1] == '+') ? 2 : 1;
  bool fits = std::isalpha(static_cast<unsigned char>(word[0])) && word.size() < kCodeSize &&
              (word.size() == 1 || word.size() > digits);
  for (size_t i = digits; fits && i < word.size(); ++i) {
    fits = std::isdigit(static_cast<unsigned char>(word[i])) != 0;
  }
  if (!fits) {
    *why = "\"" + word + "\" is no code (a letter, alone or with a number: G81, T1, M)";
    return false;
  }
  std::memcpy(*code, word.data(), word.size());
  return true;
}

bool ParseColor(const std::string& text, uint8_t* color, std::string* why) {
  std::string word = Lower(Trimmed(text));
  for (const NamedColor& named : kNamedColors) {
    if (word == named.name) {
      *color = named.index;
      return true;
    }
  }
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(word.c_str(), &end, 10);
  // An empty word needs its own test, since strtol would stop at its NUL and return 0, a valid
  // colour. "7x" fails on the rest left over, and a number too large for a long on errno.
  if (word.empty() || *end != '\0' || errno != 0 || number < 0 || number > 255) {
    *why = "\"" + Trimmed(text) + "\" is no colour (0 to 255, or red, yellow, green, cyan, "
           "blue, magenta, white)";
    return false;
  }
  *color = static_cast<uint8_t>(number);
  return true;
}

// "A,B,C" into up to `most` parts, by place.
std::vector<std::string> Split(const std::string& text, char separator) {
  // Empty parts are kept, so codes hold their places: ",M5" gives "" and "M5". An empty text gives
  // one empty part, not none.
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t next = text.find(separator, at);
    parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}

// "CODES=COLOUR" into its two sides.
bool SplitColor(const std::string& text, std::string* codes, uint8_t* color, std::string* why) {
  // The last '=' divides, so everything before it is left for the code parsers to judge.
  size_t equals = text.rfind('=');
  if (equals == std::string::npos) {
    *why = "\"" + text + "\" gives no colour (...=green)";
    return false;
  }
  *codes = text.substr(0, equals);
  return ParseColor(text.substr(equals + 1), color, why);
}

}  // namespace

bool ParseColorRule(const std::string& text, ColorRule* rule, std::string* why) {
  // Slots the rule doesn't name stay zero, which is how an empty code is stored.
  std::memset(rule, 0, sizeof *rule);
  std::string codes;
  if (!SplitColor(text, &codes, &rule->color, why)) return false;
  // "G1+M3..G0,M5=red" gives start codes G1 and M3, end codes G0 and M5, and colour 1. Without
  // ".." the whole text is start codes, and the end side splits into one empty code.
  size_t dots = codes.find("..");
  std::string starts = codes.substr(0, dots);
  std::string ends = dots == std::string::npos ? std::string() : codes.substr(dots + 2);
  std::vector<std::string> startCodes = Split(starts, '+');
  std::vector<std::string> endCodes = Split(ends, ',');
  // These limits also keep the two loops below inside the slots counted from kStartCode1 and
  // kEndCode1.
  if (startCodes.size() > 2 || endCodes.size() > 3) {
    *why = "\"" + text + "\" has more codes than a rule holds (2 start codes, 3 end codes)";
    return false;
  }
  for (size_t i = 0; i < startCodes.size(); ++i) {
    if (!ParseCode(startCodes[i], &rule->codes[kStartCode1 + i], why)) return false;
  }
  for (size_t i = 0; i < endCodes.size(); ++i) {
    if (!ParseCode(endCodes[i], &rule->codes[kEndCode1 + i], why)) return false;
  }
  return true;
}

bool ParseDotRule(const std::string& text, Code* code, float* radius, uint8_t* color,
                  std::string* why) {
  std::string codes;
  if (!SplitColor(text, &codes, color, why)) return false;
  size_t at = codes.find('@');
  *radius = kDefaultDotRadius;
  if (at != std::string::npos) {
    std::string number = Trimmed(codes.substr(at + 1));
    char* end = nullptr;
    double value = std::strtod(number.c_str(), &end);
    // Written as !(value >= 0) so that NaN is refused as well. The finite test is made on the
    // float, because 1e39 fits a double but not the field.
    if (number.empty() || *end != '\0' || !(value >= 0) || !std::isfinite(float(value))) {
      *why = "\"" + number + "\" is no dot radius (a number, 0 or more)";
      return false;
    }
    *radius = static_cast<float>(value);
  }
  if (!ParseCode(codes.substr(0, at), code, why)) return false;
  // ParseCode accepts an empty word, but a dot rule needs a code to act on.
  if ((*code)[0] == '\0') {
    *why = "\"" + text + "\" gives no code for the dot";
    return false;
  }
  return true;
}

// Rows are written as they are parsed, so a false return at a later rule leaves the count and the
// earlier rows already changed.
bool ApplyRuleWords(const std::vector<std::string>& colorRules,
                    const std::vector<std::string>& dotRules, ImportOptions* record,
                    std::string* why) {
  if (colorRules.size() > size_t(kRuleRows) || dotRules.size() > 2) {
    *why = "at most " + std::to_string(kRuleRows) + " colour rules and 2 dot rules";
    return false;
  }
  // Rows past the count stay as they were, as the dialog leaves them.
  if (!colorRules.empty()) record->ruleCount = static_cast<int32_t>(colorRules.size());
  for (size_t i = 0; i < colorRules.size(); ++i) {
    if (!ParseColorRule(colorRules[i], &record->rules[i], why)) return false;
  }
  // One dot rule replaces both stored ones: the second place is cleared, not kept.
  if (!dotRules.empty()) {
    std::memset(record->dotCodes, 0, sizeof record->dotCodes);
    std::memset(record->dotRadius, 0, sizeof record->dotRadius);
    std::memset(record->dotColor, 0, sizeof record->dotColor);
  }
  // The record is packed: its radii are no place for a float's pointer.
  for (size_t i = 0; i < dotRules.size(); ++i) {
    Code code;
    float radius;
    uint8_t color;
    if (!ParseDotRule(dotRules[i], &code, &radius, &color, why)) return false;
    std::memcpy(record->dotCodes[i], code, sizeof code);
    std::memcpy(&record->dotRadius[i], &radius, sizeof radius);
    record->dotColor[i] = color;
  }
  return true;
}

bool ReadRulesText(const std::string& text, ImportOptions* record, std::string* why) {
  std::vector<std::string> colorRules, dotRules;
  std::vector<std::string> lines = Split(text, '\n');
  for (size_t n = 0; n < lines.size(); ++n) {
    // A '#' starts a comment anywhere in the line; without one, find returns npos and the whole
    // line is taken.
    std::string line = Trimmed(lines[n].substr(0, lines[n].find('#')));
    if (line.empty()) continue;
    size_t blank = line.find_first_of(" \t");
    std::string kind = Lower(line.substr(0, blank));
    std::string rule = blank == std::string::npos ? std::string() : Trimmed(line.substr(blank));
    std::vector<std::string>* into =
        kind == "color" || kind == "colour" ? &colorRules : kind == "dot" ? &dotRules : nullptr;
    std::string error;
    Code code;
    float radius;
    uint8_t color;
    ColorRule row;
    // This pass parses only to check, so that an error can carry its line number while the record
    // is still untouched. The parsed values are dropped and the text is kept for ApplyRuleWords.
    bool fits = into && (into == &dotRules ? ParseDotRule(rule, &code, &radius, &color, &error)
                                           : ParseColorRule(rule, &row, &error));
    if (!fits) {
      *why = "line " + std::to_string(n + 1) + ": " +
             (into ? error : "\"" + kind + "\" is no rule (color RULE, or dot RULE)");
      return false;
    }
    into->push_back(rule);
  }
  // The text replaces the stored rules entirely: one with only comments leaves none. Too many
  // rules are noticed only in ApplyRuleWords, after this clearing and without a line number.
  std::memset(record->rules, 0, sizeof record->rules);
  record->ruleCount = 0;
  std::memset(record->dotCodes, 0, sizeof record->dotCodes);
  std::memset(record->dotRadius, 0, sizeof record->dotRadius);
  std::memset(record->dotColor, 0, sizeof record->dotColor);
  return ApplyRuleWords(colorRules, dotRules, record, why);
}

bool LooksLikeRegFile(const std::string& bytes) {
  // compare clips its range to the string, so input shorter than a mark, even empty, just doesn't
  // match. The first mark is the UTF-16 little-endian byte order mark, taken whatever follows; the
  // UTF-8 one counts only with a 'W' after it.
  return bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 8, "REGEDIT4") == 0 ||
         bytes.compare(0, 3, "\xEF\xBB\xBFW") == 0 ||
         bytes.compare(0, 24, "Windows Registry Editor ") == 0;
}
