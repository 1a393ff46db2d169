// The colour rules and dot rules of the import settings, as the import
// engine applies them: the rules see every word of the program, colour the
// moves of the stretches between their start and end codes, and shape a
// dot wherever a dot code occurs, which the engine appends.
#pragma once

#include <cstdint>

#include "import/word_reader.h"
#include "records/entities.h"

// The dot rules: rule 1 is index 0, rule 2 index 1.
constexpr int kDotRules = 2;

// Closes every stretch: the match flags of all 15 rows become 0.
void ClearRuleMatches();

// Lets the rows in use see the word: a start code that matches sets its
// flag; then end code 1 clears start code 1's flag, end code 2 start code
// 2's, end code 3 both. `letter` is the character the word began with.
void MatchWordRules(char letter, WordNumber number);

// True when dot rule `rule`'s code matches the word; then `dot` (whose
// other fields the engine filled at the start of the run) becomes the
// rule's dot about `at`: its radius and colour, solid, attrWord 1.
bool ShapeDot(int rule, char letter, WordNumber number, Point at, CircleEntity* dot);

// The colour of a finished block's move: that of the first row in use whose
// start codes are empty or seen, else `defaultColor`.
uint8_t ChooseBlockColor(uint8_t defaultColor);

// True when a stored code matches the word. The code is read within its 6
// bytes only; an empty code matches nothing; a code with a number never
// matches a word whose own number is not known.
bool CodeMatches(const char* storedCode, char letter, WordNumber number);
