// The two settings records, their defaults and where they are stored.
//
// Each record lives in module memory as one instance with built-in defaults
// and is stored as one REG_BINARY value holding its memory image, byte for
// byte, below the host's own key (shell/settings_storage.h reads and writes
// them).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A code: a NUL-terminated text of at most 5 characters (G81, T1, M), empty
// when its first byte is NUL. A damaged stored value may hold no NUL.
constexpr size_t kCodeSize = 6;
typedef char Code[kCodeSize];

enum : int { kStartCode1, kStartCode2, kEndCode1, kEndCode2, kEndCode3, kCodesPerRule };

// ColorRule, one row of the colour rule table, 35 bytes:
//   OFF SIZE FIELD       MEANING
//    0   6   startCode1  first start code ("Start codes (and):")
//    6   6   startCode2  second start code
//   12   6   endCode1    first end code ("End codes (or):")
//   18   6   endCode2    second end code
//   24   6   endCode3    third end code
//   30   1   color       colour of the stretch's lines and arcs
//   31   4   matchFlags  import state: bit 0 start code 1 seen, bit 1 start
//                        code 2 seen
struct ColorRule {
  union {
    struct {
      Code startCode1;
      Code startCode2;
      Code endCode1;
      Code endCode2;
      Code endCode3;
    };
    Code codes[kCodesPerRule];  // the same five, indexed by kStartCode1...
  };
  uint8_t color;
  uint32_t matchFlags;
};
static_assert(sizeof(ColorRule) == 35, "ColorRule is 35 bytes");
static_assert(offsetof(ColorRule, color) == 30, "color at 30");
static_assert(offsetof(ColorRule, matchFlags) == 31, "matchFlags at 31");

enum : uint32_t {
  kStartCode1Seen = 1,
  kStartCode2Seen = 2,
};

constexpr int32_t kRuleRows = 15;

// ImportOptions, 563 bytes:
//   OFF SIZE FIELD      MEANING
//    0   4   reserved   1; stored and read back, read by nothing
//    4   4   flags      bit 0 line numbers, bit 1 I and J relative
//    8   4   divisor    divides numbers written without a decimal point
//   12   4   ruleCount  colour rules in use: the first rows of `rules`
//   16 525   rules      15 rows of 35 bytes; row i at 16 + 35 i
//  541  12   dotCodes   code of dot rule 1, then of dot rule 2
//  553   8   dotRadius  f32 radius of dot rule 1, then 2
//  561   2   dotColor   colour of dot rule 1, then 2
struct ImportOptions {
  uint32_t reserved;
  uint32_t flags;
  int32_t divisor;
  int32_t ruleCount;
  ColorRule rules[kRuleRows];
  Code dotCodes[2];
  float dotRadius[2];
  uint8_t dotColor[2];
};
static_assert(sizeof(ImportOptions) == 563, "ImportOptions is 563 bytes");
static_assert(offsetof(ImportOptions, rules) == 16, "rules at 16");
static_assert(offsetof(ImportOptions, dotCodes) == 541, "dotCodes at 541");
static_assert(offsetof(ImportOptions, dotRadius) == 553, "dotRadius at 553");
static_assert(offsetof(ImportOptions, dotColor) == 561, "dotColor at 561");

enum : uint32_t {
  kFlagLineNumbers = 1,     // "Add line numbers when importing"
  kFlagRelativeIJ = 2,      // "I and J coordinates are relative"
};

// ExplodeOptions, 20 bytes:
//   OFF SIZE FIELD                MEANING
//    0   4   segmentCount         segments when exploding by number
//    4   4   explodeBy            0 by number, 1 by segment length
//    8   4   removeObsoleteNodes  non-zero: remove nodes near a chord
//   12   4   segmentLength        f32 segment length by length
//   16   4   tolerance            f32 tolerance of the node removal
struct ExplodeOptions {
  int32_t segmentCount;
  int32_t explodeBy;
  int32_t removeObsoleteNodes;
  float segmentLength;
  float tolerance;
};
static_assert(sizeof(ExplodeOptions) == 20, "ExplodeOptions is 20 bytes");

#pragma pack(pop)

// The built-in defaults: line numbers on, I and J relative, divisor 1000, no
// rules; explode by segment length 0.2 with node removal at 0.05.
constexpr ImportOptions kDefaultImportOptions = {
    /*reserved*/ 1,
    /*flags*/ kFlagLineNumbers | kFlagRelativeIJ,
    /*divisor*/ 1000,
    /*ruleCount*/ 0,
    /*rules*/ {},
    /*dotCodes*/ {},
    /*dotRadius*/ {0.0f, 0.0f},
    /*dotColor*/ {0, 0},
};
constexpr ExplodeOptions kDefaultExplodeOptions = {
    /*segmentCount*/ 10,
    /*explodeBy*/ 1,
    /*removeObsoleteNodes*/ 1,
    /*segmentLength*/ 0.2f,
    /*tolerance*/ 0.05f,
};

// Where both values are stored: the host's key path, then
// "\XP\Varnik\<product folder>\", below HKEY_CURRENT_USER.
constexpr char kSettingsKeyFormat[] = "%s\\XP\\Varnik\\%s\\";
constexpr char kProductFolder[] = "Pelto32 (Drafton)";
constexpr char kImportOptionsValue[] = "Options";
constexpr char kExplodeOptionsValue[] = "ExplOpt";

// The room for the key path with its NUL.
constexpr size_t kSettingsKeySize = 255;

extern ImportOptions importOptions;
extern ExplodeOptions explodeOptions;

// The number of rule rows in use, whatever a damaged stored ruleCount holds:
// never below 0 nor above the 15 rows that exist.
inline int32_t RulesInUse() {
  int32_t n = importOptions.ruleCount;
  return n < 0 ? 0 : (n > kRuleRows ? kRuleRows : n);
}

// The length of a code within its 6 bytes: a code stored without a NUL
// counts as its 6 bytes, never more.
inline size_t CodeLength(const Code code) {
  size_t n = 0;
  while (n < kCodeSize && code[n] != '\0') ++n;
  return n;
}
