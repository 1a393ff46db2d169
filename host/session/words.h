// One session line split into its words, and the readers of their values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Word {
  std::string text;  // quotes removed, \" and \\ resolved
  bool quoted;
  size_t begin;  // where the word starts in the raw line
};

struct SessionLine {
  std::string raw;  // as written, without the line end
  int number;       // 1-based, within its session
  std::vector<Word> words;
};

// Splits at blanks and tabs; a word in double quotes may hold blanks, \"
// and \\ (any other backslash stays as it is). False with a message for an
// unterminated quote or a quote that runs into the next word.
bool SplitWords(const std::string& raw, std::vector<Word>* words, std::string* error);

// A whole word as a decimal integer within [low, high].
bool ReadInteger(const Word& word, int64_t low, int64_t high, int64_t* value);
// A whole word as a float, as C reads it.
bool ReadFloat(const Word& word, float* value);

// The text from word `first` to the end of the line: when it is one quoted
// word, that word's text; else the raw rest as written without trailing
// blanks (empty when there are no more words).
std::string RestOfLine(const SessionLine& line, size_t first);

// A text written as one session word, so that it reads back as it is.
std::string SessionWord(const std::string& text);
