// The NC word reader: the number after an address letter of a block, and
// the test of a word against a rule code of the import settings.
//
// Each operation works on a cursor into the current line (already
// upper-cased and NUL-terminated) and moves it past what it consumes, so the
// engine's character loop goes on right behind the number.
#pragma once

#include <cstdint>

// What a rule code compares with the number of a word: the integer the word
// carried, or none when the word's own number is not a whole number (an X,
// F or M word written with a decimal point, or with no digits at all).
struct WordNumber {
  int32_t value;
  bool known;
};

// Reads a signed integer. Blanks and then plus signs are skipped, one minus
// taken; digits accumulate in 32 bits with wrap-around. `out` is set to 0
// only when a digit follows; a minus negates it even when none does (so the
// previous value comes back negated). Shows "Error: Expected a number" when
// the first character is no digit, point, minus or plus, and reads on.
// True when at least one digit was read.
bool ReadInt(const char*& cursor, int32_t& out);

// Reads a real: an optional minus, an integer through ReadInt, then a
// fraction summed digit by digit in f32 steps. A number without a decimal
// point is divided by the divisor of the import settings (0 counts as 1),
// and so is the previous value of `out` when no digit was read at all.
// True when a digit was read before or after the point.
bool ReadReal(const char*& cursor, float& out);

// As ReadReal; `own` also receives the word's own integer when it was
// written as a whole number (digits and no decimal point), else none.
bool ReadRealWord(const char*& cursor, float& out, WordNumber& own);

// True when `code` (a NUL-terminated rule code) matches the word: its first
// character is `letter`, and either it has no second character or the
// integer read from the second character on equals `number`.
bool MatchCode(const char* code, char letter, int32_t number);
