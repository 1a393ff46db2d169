/*
 * Decides which colour rules and dot rules a program word triggers. Start and end codes switch
 * flags kept in the settings' own rows, so a stretch lasts across blocks, and the block's colour
 * is read from those flags once its words are done. The flags outlive a run, so each run must
 * clear them first.
 */
#include "import/rules.h"

#include <cstring>

#include "records/settings.h"

namespace {

bool IsEmpty(const Code code) { return code[0] == '\0'; }

// What each end code clears, in the order end code 1, 2, 3.
constexpr uint32_t kEndClears[3] = {
    kStartCode1Seen,
    kStartCode2Seen,
    kStartCode1Seen | kStartCode2Seen,
};

void MatchRow(ColorRule& row, char letter, WordNumber number) {
  if (CodeMatches(row.startCode1, letter, number)) row.matchFlags |= kStartCode1Seen;
  if (CodeMatches(row.startCode2, letter, number)) row.matchFlags |= kStartCode2Seen;
  // End codes come after start codes, so a word matching both leaves the flag clear.
  for (int i = 0; i < 3; ++i) {
    if (CodeMatches(row.codes[kEndCode1 + i], letter, number)) {
      row.matchFlags &= ~kEndClears[i];
    }
  }
}

// A row with both start codes empty applies to every block and hides the rows after it.
bool RowApplies(const ColorRule& row) {
  bool first = IsEmpty(row.startCode1) || (row.matchFlags & kStartCode1Seen);
  bool second = IsEmpty(row.startCode2) || (row.matchFlags & kStartCode2Seen);
  return first && second;
}

}  // namespace

bool CodeMatches(const char* storedCode, char letter, WordNumber number) {
  if (storedCode[0] == '\0') return false;
  // A code filling all its bytes has no NUL; the copy adds one.
  char code[kCodeSize + 1];
  memcpy(code, storedCode, kCodeSize);
  code[kCodeSize] = '\0';
  // X1.5 has no known integer: code "X" matches it, "X1" doesn't.
  if (!number.known) return code[0] == letter && code[1] == '\0';
  return MatchCode(code, letter, number.value);
}

void ClearRuleMatches() {
  for (ColorRule& row : importOptions.rules) row.matchFlags = 0;
}

void MatchWordRules(char letter, WordNumber number) {
  int32_t rows = RulesInUse();
  for (int32_t i = 0; i < rows; ++i) {
    MatchRow(importOptions.rules[i], letter, number);
  }
}

bool ShapeDot(int rule, char letter, WordNumber number, Point at, CircleEntity* dot) {
  if (!CodeMatches(importOptions.dotCodes[rule], letter, number)) return false;
  dot->center = at;
  dot->radius = importOptions.dotRadius[rule];
  dot->head.lineStyle = kLineStyleSolid;
  dot->head.attrWord = 1;
  dot->head.color = importOptions.dotColor[rule];
  return true;
}

uint8_t ChooseBlockColor(uint8_t defaultColor) {
  int32_t rows = RulesInUse();
  for (int32_t i = 0; i < rows; ++i) {
    if (RowApplies(importOptions.rules[i])) return importOptions.rules[i].color;
  }
  return defaultColor;
}
