// The NC word reader against tables of words: the value, the result, where
// the cursor stops and how many "Error: Expected a number" warnings the
// host was shown.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "host/base/transcript.h"
#include "import/rules.h"
#include "import/word_reader.h"
#include "records/settings.h"

namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

int CountWarnings(const std::string& transcript) {
  int count = 0;
  for (size_t at = transcript.find("warn \"Error: Expected a number\"");
       at != std::string::npos;
       at = transcript.find("warn \"Error: Expected a number\"", at + 1)) {
    ++count;
  }
  return count;
}

// Keeps the live import settings as they were before each test.
class WordReader : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = importOptions; }
  void TearDown() override {
    importOptions = saved_;
    CaptureTranscript(nullptr);
  }
  ImportOptions saved_;
};

struct RealCase {
  const char* text;  // the characters after the letter
  int32_t divisor;
  float before;      // the output's previous value
  uint32_t bits;     // the f32 it must hold after
  bool result;
  int warnings;
  const char* rest;  // where the cursor must stop
};

const RealCase kRealCases[] = {
    {"10.5", 1000, 0.0f, 0x41280000, true, 0, ""},
    {"105", 1000, 0.0f, 0x3DD70A3D, true, 0, ""},          // 0.105
    {"-105", 1000, 0.0f, 0xBDD70A3D, true, 0, ""},         // -0.105
    {"+5", 1000, 0.0f, 0x3BA3D70A, true, 0, ""},           // 0.005
    {"5.", 1000, 0.0f, 0x40A00000, true, 0, ""},           // 5, no division
    {".5", 1000, 0.0f, 0x3F000000, true, 0, ""},
    {"-.5", 1000, 0.0f, 0xBF000000, true, 0, ""},
    {" -2.5Y", 1000, 0.0f, 0xC0200000, true, 2, "Y"},
    {".", 1000, 9.0f, 0x00000000, false, 0, ""},
    {"X1", 1000, 7.0f, 0x3BE56042, false, 2, "X1"},        // 7 / 1000
    {"0.125", 1, 0.0f, 0x3E000000, true, 0, ""},
    {"0.125", 1000, 0.0f, 0x3E000000, true, 0, ""},
    {"125", 1000, 0.0f, 0x3E000000, true, 0, ""},
    {"125", 1, 0.0f, 0x42FA0000, true, 0, ""},
    {"-0.5", 1000, 0.0f, 0xBF000000, true, 0, ""},
    {"--1.5", 1000, 0.0f, 0x3FC00000, true, 0, ""},        // the minus signs cancel
    {"+-2.5", 1000, 0.0f, 0xC0200000, true, 0, ""},
    {"12.5.3", 1000, 0.0f, 0x41480000, true, 0, ".3"},
    {"105", 0, 0.0f, 0x42D20000, true, 0, ""},             // divisor 0 divides by 1
    {"105", -10, 0.0f, 0xC1280000, true, 0, ""},           // -10.5
    // Fractions summed digit by digit in f32 steps, which differs from
    // converting the digit string at once (that would give 0x40490FDB).
    {"3.14159265358979", 1000, 0.0f, 0x40490FD9, true, 0, ""},
    {"-3.14159265358979", 1000, 0.0f, 0xC0490FD9, true, 0, ""},
    {"--3.14159265358979", 1000, 0.0f, 0x40490FD9, true, 0, ""},
    {"0.123456789", 1000, 0.0f, 0x3DFCD6EA, true, 0, ""},
    {"-7.77777777", 1000, 0.0f, 0xC0F8E38E, true, 0, ""},
    {"4294967297.5", 1000, 0.0f, 0x3FC00000, true, 0, ""},  // digits wrap: 1.5
};

TEST_F(WordReader, ReadRealTable) {
  for (const RealCase& c : kRealCases) {
    importOptions.divisor = c.divisor;
    std::string transcript;
    CaptureTranscript(&transcript);
    const char* cursor = c.text;
    float out = c.before;
    bool result = ReadReal(cursor, out);
    CaptureTranscript(nullptr);
    EXPECT_EQ(Bits(out), c.bits) << c.text << " gave " << out;
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(CountWarnings(transcript), c.warnings) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

// The reader's sums, digit by digit as the definition goes: the integer
// (wrapping in 32 bits) as an f32, then each fraction digit times the step
// added to the magnitude in double and rounded to f32, the step divided by
// 10 and rounded after each digit. A minus before the number negates the
// end result, a minus after it the integer.
float ModelReal(const std::string& text) {
  size_t at = 0;
  bool negative = text[at] == '-';
  if (negative) ++at;
  bool innerMinus = text[at] == '-';
  if (innerMinus) ++at;
  uint32_t integer = 0;
  while (at < text.size() && text[at] != '.') integer = integer * 10u + (text[at++] - '0');
  float value = static_cast<float>(static_cast<int32_t>(innerMinus ? 0u - integer : integer));
  float step = 0.1f;
  for (++at; at < text.size(); ++at) {
    double d = text[at] - '0';
    value = value < 0.0f ? static_cast<float>(value - d * step)
                         : static_cast<float>(value + d * step);
    step = static_cast<float>(step / 10.0);
  }
  return negative ? -value : value;
}

// Numbers with a point, of every size the reader sees in programs and
// some it rarely does: long fractions, runs of 9s and 0s that carry into
// the next binade, integers near 2^24 and past it, signs in both places.
TEST_F(WordReader, FractionsAgreeWithTheDigitByDigitSums) {
  std::mt19937 random(6983);
  const char* kSigns[] = {"", "-", "--"};
  const uint32_t kIntegers[] = {0, 1, 7, 99, 127, 999, 65535, 16777215, 16777216,
                                123456789, 4294967295u};
  int differ = 0;
  for (int n = 0; n < 300000; ++n) {
    std::string text = kSigns[random() % 3];
    uint32_t pick = random() % 16;
    uint32_t integer = pick < 11 ? kIntegers[pick] : random() % (pick == 11 ? 100000000u : 1000u);
    text += std::to_string(integer) + ".";
    int digits = random() % 13;
    int style = random() % 4;  // random, 9s, 0s then random, random then 9s
    for (int i = 0; i < digits; ++i) {
      char digit = static_cast<char>('0' + random() % 10);
      if (style == 1 || (style == 3 && i > digits / 2)) digit = '9';
      if (style == 2 && i < digits / 2) digit = '0';
      text += digit;
    }
    const char* cursor = text.c_str();
    float out = 0.0f;
    ReadReal(cursor, out);
    if (Bits(out) != Bits(ModelReal(text)) && ++differ <= 5) {
      ADD_FAILURE() << text << " gave " << out << ", not " << ModelReal(text);
    }
    EXPECT_EQ(*cursor, '\0') << text;
  }
  EXPECT_EQ(differ, 0);
}

struct IntCase {
  const char* text;
  int32_t before;
  int32_t value;
  bool result;
  int warnings;
  const char* rest;
};

const IntCase kIntCases[] = {
    {"12X", 0, 12, true, 0, "X"},
    {"007", 0, 7, true, 0, ""},
    {"+7", 0, 7, true, 0, ""},
    {" +7", 0, 7, true, 1, ""},             // a blank is warned about, then skipped
    {"+ 7", 3, 3, false, 0, " 7"},          // a blank after a plus stops the number
    {"-", 5, -5, false, 0, ""},             // the previous value comes back negated
    {"X", 9, 9, false, 1, "X"},
    {"4294967297", 0, 1, true, 0, ""},      // 32-bit wrap-around
    {"2147483648", 0, INT32_MIN, true, 0, ""},
    {"-2147483648", 0, INT32_MIN, true, 0, ""},
    {"99999999999", 0, 1215752191, true, 0, ""},
};

TEST_F(WordReader, ReadIntTable) {
  for (const IntCase& c : kIntCases) {
    std::string transcript;
    CaptureTranscript(&transcript);
    const char* cursor = c.text;
    int32_t out = c.before;
    bool result = ReadInt(cursor, out);
    CaptureTranscript(nullptr);
    EXPECT_EQ(out, c.value) << c.text;
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(CountWarnings(transcript), c.warnings) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

TEST_F(WordReader, OwnNumberOfRealWords) {
  struct Case {
    const char* text;
    bool known;
    int32_t value;
  } cases[] = {
      {"6", true, 6}, {"06", true, 6}, {"-6", true, -6}, {"--6", true, 6},
      {"6.", false, 0}, {"6.0", false, 0}, {".5", false, 0}, {"Y", false, 0},
  };
  for (const Case& c : cases) {
    std::string transcript;
    CaptureTranscript(&transcript);
    const char* cursor = c.text;
    float out = 0.0f;
    WordNumber own = {12345, true};
    ReadRealWord(cursor, out, own);
    CaptureTranscript(nullptr);
    EXPECT_EQ(own.known, c.known) << c.text;
    if (c.known) {
      EXPECT_EQ(own.value, c.value) << c.text;
    }
  }
}

struct MatchCase {
  const char* code;
  char letter;
  int32_t number;
  bool matches;
  int warnings;
};

const MatchCase kMatchCases[] = {
    {"G81", 'G', 81, true, 0},
    {"G81", 'G', 80, false, 0},
    {"M", 'M', 12345, true, 0},
    {"g81", 'G', 81, false, 0},   // compared as stored: lower case never matches
    {"G01", 'G', 1, true, 0},
    {"G1X", 'G', 1, true, 0},     // characters after the integer are ignored
    {"GX", 'G', 0, false, 1},     // warned about each time it is tested
    {"G-1", 'G', -1, true, 0},
    {"T1", 'M', 1, false, 0},
};

TEST_F(WordReader, MatchCodeTable) {
  for (const MatchCase& c : kMatchCases) {
    std::string transcript;
    CaptureTranscript(&transcript);
    bool matches = MatchCode(c.code, c.letter, c.number);
    CaptureTranscript(nullptr);
    EXPECT_EQ(matches, c.matches) << c.code << " " << c.letter << c.number;
    EXPECT_EQ(CountWarnings(transcript), c.warnings) << c.code;
  }
}

// A stored code is read within its 6 bytes, NUL or not; a code with a
// number never matches a word whose own number isn't a whole number.
TEST_F(WordReader, StoredCodes) {
  const char unterminated[] = {'G', '1', '2', '3', '4', '5', '6', '7', '\0'};
  EXPECT_TRUE(CodeMatches(unterminated, 'G', WordNumber{12345, true}));
  EXPECT_FALSE(CodeMatches(unterminated, 'G', WordNumber{1234567, true}));
  EXPECT_TRUE(CodeMatches("M\0\0\0\0", 'M', WordNumber{0, false}));
  EXPECT_FALSE(CodeMatches("M6\0\0\0", 'M', WordNumber{6, false}));
  EXPECT_TRUE(CodeMatches("M6\0\0\0", 'M', WordNumber{6, true}));
  EXPECT_FALSE(CodeMatches("\0M6\0\0", 'M', WordNumber{6, true}));
}

}  // namespace
