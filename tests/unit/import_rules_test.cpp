// The colour rules: sequences of blocks, each a few words, and the colour
// each block's move gets when the block ends.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/rules.h"
#include "records/settings.h"

namespace {

constexpr uint8_t kDefault = 7;

struct Row {
  const char* codes[kCodesPerRule];  // start 1, start 2, end 1, end 2, end 3
  uint8_t color;
};

struct RuleCase {
  const char* name;
  std::vector<Row> rows;
  int32_t ruleCount;
  // Blocks separated by "|", words by blanks: a letter and an optional
  // integer ("G81", "M"); a word ending in "." has no whole number.
  const char* blocks;
  std::vector<int> colors;  // one a block
};

void StoreRows(const RuleCase& c) {
  memset(importOptions.rules, 0, sizeof importOptions.rules);
  for (size_t i = 0; i < c.rows.size(); ++i) {
    for (int k = 0; k < kCodesPerRule; ++k) {
      strncpy(importOptions.rules[i].codes[k], c.rows[i].codes[k], kCodeSize);
    }
    importOptions.rules[i].color = c.rows[i].color;
    importOptions.rules[i].matchFlags = 0xFFFFFFFF;  // what a stored value may hold
  }
  importOptions.ruleCount = c.ruleCount;
}

void SeeWord(const std::string& word) {
  WordNumber number = {0, false};
  if (word.size() > 1 && word.back() != '.') {
    number = {std::stoi(word.substr(1)), true};
  }
  MatchWordRules(word[0], number);
}

std::vector<int> ColorsOf(const char* blocks) {
  std::vector<int> colors;
  std::stringstream all(blocks);
  std::string block;
  while (std::getline(all, block, '|')) {
    std::stringstream words(block);
    std::string word;
    while (words >> word) SeeWord(word);
    colors.push_back(ChooseBlockColor(kDefault));
  }
  return colors;
}

const RuleCase kRuleCases[] = {
    {"stretch from G81 to G80",
     {{{"G81", "", "G80", "", ""}, 3}}, 1,
     "G1 | G81 | | G80", {7, 3, 3, 7}},
    {"two start codes, either order, same or other block",
     {{{"T1", "M", "", "", ""}, 4}}, 1,
     "T1 | M3 | G1 | M6 T1", {7, 4, 4, 4}},
    {"M before T1",
     {{{"T1", "M", "", "", ""}, 4}}, 1,
     "M6 | T1", {7, 4}},
    {"end code 1 needs only start code 1 again; end code 3 both",
     {{{"T1", "M", "T2", "", "T3"}, 4}}, 1,
     "T1 M6 | T2 | T1 | T3 | T1 | M5", {4, 7, 4, 7, 7, 4}},
    {"end code 2 clears start code 2",
     {{{"T1", "M", "", "M30", ""}, 4}}, 1,
     "T1 M6 | M30 | M3", {4, 7, 4}},
    {"start and end on one word: the end wins",
     {{{"G81", "", "G81", "", ""}, 3}}, 1,
     "G81", {7}},
    {"the earlier of two rows that apply",
     {{{"G81", "", "G80", "", ""}, 3}, {{"T1", "", "", "", ""}, 4}}, 2,
     "T1 | G81 | G80", {4, 3, 4}},
    {"a row without start codes applies to every move and hides the rest",
     {{{"", "", "G80", "", ""}, 5}, {{"G81", "", "", "", ""}, 3}}, 2,
     "G1 | G81 | G80", {5, 5, 5}},
    {"rule count 0: the default whatever the rows hold",
     {{{"G81", "", "", "", ""}, 3}}, 0,
     "G81", {7}},
    {"a damaged negative count counts as 0",
     {{{"G81", "", "", "", ""}, 3}}, -4,
     "G81", {7}},
    {"a damaged count above 15 stops at the 15 rows",
     {{{"G81", "", "", "", ""}, 3}}, 1000,
     "G1 | G81", {0, 3}},
    {"lower-case codes never match",
     {{{"g81", "", "", "", ""}, 3}}, 1,
     "G81", {7}},
    {"a numbered code on M compares the M word's own number",
     {{{"M6", "", "M5", "", ""}, 2}}, 1,
     "T6 M3 | T2 M6 | M5 | M6. | M06", {7, 2, 7, 7, 2}},
};

TEST(ImportRules, StretchesAndColors) {
  ImportOptions saved = importOptions;
  for (const RuleCase& c : kRuleCases) {
    StoreRows(c);
    ClearRuleMatches();
    EXPECT_EQ(ColorsOf(c.blocks), c.colors) << c.name;
  }
  importOptions = saved;
}

// The flags of all 15 rows are cleared, used or not.
TEST(ImportRules, ClearRuleMatchesClearsEveryRow) {
  ImportOptions saved = importOptions;
  for (ColorRule& row : importOptions.rules) row.matchFlags = 3;
  importOptions.ruleCount = 2;
  ClearRuleMatches();
  for (const ColorRule& row : importOptions.rules) {
    uint32_t flags = row.matchFlags;  // a packed field: read it by value
    EXPECT_EQ(flags, 0u);
  }
  importOptions = saved;
}

}  // namespace
