/*
 * Splits a session line into words and reads values out of them. SplitWords records for each word
 * its text, whether it was quoted and where it began in the raw line; RestOfLine needs the last
 * two to recover the text as written. SessionWord goes the other way, escaping just the two
 * characters that ReadQuoted resolves.
 */
#include "host/session/words.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the quoted word starting at raw[*at] == '"'; leaves *at after the
// closing quote.
bool ReadQuoted(const std::string& raw, size_t* at, std::string* text) {
  size_t i = *at + 1;
  while (i < raw.size()) {
    char c = raw[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    // An escaped quote is taken here, before it could be seen as the closing one; in "C:\dir" the
    // backslash is kept.
    if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) {
      text->push_back(raw[i + 1]);
      i += 2;
      continue;
    }
    text->push_back(c);
    ++i;
  }
  return false;
}

}  // namespace

bool SplitWords(const std::string& raw, std::vector<Word>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (true) {
    while (i < raw.size() && IsBlank(raw[i])) ++i;
    if (i >= raw.size()) return true;
    Word word{std::string(), raw[i] == '"', i};
    if (word.quoted) {
      if (!ReadQuoted(raw, &i, &word.text)) {
        *error = "unterminated quote";
        return false;
      }
      // So "a"b is refused, while a"b, which starts unquoted, is one word with the quote in it.
      if (i < raw.size() && !IsBlank(raw[i])) {
        *error = "a blank must follow the closing quote";
        return false;
      }
    } else {
      while (i < raw.size() && !IsBlank(raw[i])) word.text.push_back(raw[i++]);
    }
    words->push_back(word);
  }
}

bool ReadInteger(const Word& word, int64_t low, int64_t high, int64_t* value) {
  const std::string& t = word.text;
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i >= t.size()) return false;
  // strtoll alone would accept leading blanks and stop quietly at trailing text, as in 12x.
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
  }
  // strtoll sets errno only on overflow, so an old ERANGE must be cleared first. The clamped
  // result could otherwise pass when high is the largest int64_t.
  errno = 0;
  long long v = strtoll(t.c_str(), nullptr, 10);
  if (errno == ERANGE || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ReadFloat(const Word& word, float* value) {
  const char* text = word.text.c_str();
  if (*text == '\0') return false;
  char* end = nullptr;
  float v = strtof(text, &end);
  if (end == text || *end != '\0') return false;
  *value = v;
  return true;
}

std::string RestOfLine(const SessionLine& line, size_t first) {
  if (first >= line.words.size()) return std::string();
  // With first = 1, save "a b" gives a b, but save "a" b gives "a" b, quotes included.
  if (first + 1 == line.words.size() && line.words[first].quoted) {
    return line.words[first].text;
  }
  std::string rest = line.raw.substr(line.words[first].begin);
  while (!rest.empty() && IsBlank(rest.back())) rest.pop_back();
  return rest;
}

std::string SessionWord(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}
