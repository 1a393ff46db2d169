// Fuzz target: an NC program of any bytes, imported with ISO (or ISOM) with
// the import settings that the input's first line gives.
//
// The input is a settings line, then the program: every byte after the
// first line feed is the program file, as it lies on disk. The settings
// line holds words separated by blanks; unknown words are ignored:
//   no                        every question answered No (else Yes)
//   isom                      the file name typed at ISOM's prompt
//   nolines / absij           clear "line numbers" / "I and J relative"
//   div=N                     the divisor, any 32-bit number
//   rule=S1,S2,E1,E2,E3,C     a colour rule: five codes and a colour
//   count=N                   the stored rule count, as it stands
//   dot1=CODE,R,C dot2=...    the dot rules: code, radius, colour
// Codes keep at most their 6 bytes, so a 6-character code has no NUL.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/settings.h"
#include "tests/fuzz/fuzz_host.h"

namespace {

struct ImportCase {
  bool answerYes = true;
  bool typed = false;
  ImportOptions options;
  int32_t rulesGiven = 0;
  bool countGiven = false;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

void PutCode(Code code, const std::string& text) {
  memset(code, 0, kCodeSize);
  memcpy(code, text.data(), text.size() < kCodeSize ? text.size() : kCodeSize);
}

uint8_t ColorOf(const std::string& text) {
  return static_cast<uint8_t>(strtol(text.c_str(), nullptr, 10) & 0xFF);
}

int32_t NumberOf(const std::string& text) {
  return static_cast<int32_t>(static_cast<uint32_t>(strtoll(text.c_str(), nullptr, 10)));
}

void AddRule(ImportCase* c, const std::string& fields) {
  if (c->rulesGiven >= kRuleRows) return;
  std::vector<std::string> parts = Split(fields, ',');
  ColorRule& rule = c->options.rules[c->rulesGiven++];
  for (int k = 0; k < kCodesPerRule; ++k) {
    PutCode(rule.codes[k], k < static_cast<int>(parts.size()) ? parts[k] : "");
  }
  rule.color = parts.size() > kCodesPerRule ? ColorOf(parts[kCodesPerRule]) : 0;
}

void SetDot(ImportCase* c, int dot, const std::string& fields) {
  std::vector<std::string> parts = Split(fields, ',');
  PutCode(c->options.dotCodes[dot], parts[0]);
  c->options.dotRadius[dot] = parts.size() > 1 ? strtof(parts[1].c_str(), nullptr) : 0.0f;
  c->options.dotColor[dot] = parts.size() > 2 ? ColorOf(parts[2]) : 0;
}

bool Starts(const std::string& word, const char* prefix, std::string* rest) {
  size_t n = strlen(prefix);
  if (word.compare(0, n, prefix) != 0) return false;
  *rest = word.substr(n);
  return true;
}

void ReadWord(ImportCase* c, const std::string& word) {
  std::string rest;
  if (word == "no") c->answerYes = false;
  if (word == "isom") c->typed = true;
  if (word == "nolines") c->options.flags &= ~kFlagLineNumbers;
  if (word == "absij") c->options.flags &= ~kFlagRelativeIJ;
  if (Starts(word, "div=", &rest)) c->options.divisor = NumberOf(rest);
  if (Starts(word, "rule=", &rest)) AddRule(c, rest);
  if (Starts(word, "count=", &rest)) {
    c->options.ruleCount = NumberOf(rest);
    c->countGiven = true;
  }
  if (Starts(word, "dot1=", &rest)) SetDot(c, 0, rest);
  if (Starts(word, "dot2=", &rest)) SetDot(c, 1, rest);
}

ImportCase ReadSettingsLine(const std::string& line) {
  ImportCase c;
  c.options = importOptions;
  std::string word;
  for (char ch : line + " ") {
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      if (!word.empty()) ReadWord(&c, word);
      word.clear();
    } else {
      word.push_back(ch);
    }
  }
  if (!c.countGiven) c.options.ruleCount = c.rulesGiven;
  return c;
}

std::string ImportSession(const ImportCase& c, const std::string& path) {
  std::string session = c.answerYes ? "answer always yes\n" : "answer always no\n";
  if (c.typed) return session + "command ISOM\ntype " + path + "\n";
  return session + "file " + path + "\ncommand ISO\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BeginFuzzInput();
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t lineEnd = input.find('\n');
  std::string settingsLine = input.substr(0, lineEnd);
  std::string program = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
  ImportCase c = ReadSettingsLine(settingsLine);
  StoreSettingsValue("Options", std::string(reinterpret_cast<const char*>(&c.options),
                                            sizeof c.options));
  LoadStoredSettings();
  std::string path = ProgramFilePath(program);
  RunFuzzSession(ImportSession(c, path));
  CheckRecordsFrom(1);
  EndFuzzInput();
  return 0;
}
