// Colour and dot rules in words, for the converter's options and for a
// readable rules file:
//
//   T1..T3=green          colour 3 from a T1 word until a T3 word
//   T1+M..T3,,M30=5       start codes T1 and M; end codes 1 to 3 by place
//   T@0.5=magenta         a dot of radius 0.5 (default 0.5) at each T word
//
// A code is a letter, alone or with an integer (G81, M3, T); letters are
// taken in upper case, as the import reads the program. A colour is a
// number of the colour index (0 to 255) or one of its seven named colours.
// They fill the same record that the settings dialog stores.
#pragma once

#include <string>
#include <vector>

#include "records/settings.h"

// The colour rule of `text` into *rule (all else of it 0); false with why.
bool ParseColorRule(const std::string& text, ColorRule* rule, std::string* why);
// The dot rule of `text`; false with why.
bool ParseDotRule(const std::string& text, Code* code, float* radius, uint8_t* color,
                  std::string* why);

// Rules in words as the options give them: with any colour rule, they are
// the record's colour rules, in order; with any dot rule, its dot rules.
// False with why when one is wrong or there are more than the record holds.
bool ApplyRuleWords(const std::vector<std::string>& colorRules,
                    const std::vector<std::string>& dotRules, ImportOptions* record,
                    std::string* why);

// A readable rules file: one rule a line, `color RULE` or `dot RULE`, `#`
// starting a comment, blank lines allowed. Its rules replace all of the
// record's. False with why (its line named) when a line is wrong.
bool ReadRulesText(const std::string& text, ImportOptions* record, std::string* why);

// Whether the bytes are a regedit export rather than a rules text.
bool LooksLikeRegFile(const std::string& bytes);
