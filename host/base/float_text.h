// Numbers as text, fast and to the byte what the C++ library writes: the
// drawing's f32 values as short as they read back, and the values worked
// out in doubles to seven digits. The library's own conversions take a few
// hundred nanoseconds a number on i386, where most of their 64-bit
// arithmetic is done in halves; these take the common values by exact
// double arithmetic and hand every other one to the library.
#pragma once

// Room enough for any text these write.
constexpr int kFloatTextRoom = 32;

// `value` as std::to_chars(at, at + kFloatTextRoom, value) writes it: the
// shortest text that reads back as the same float. Returns the text's end.
char* PutShortestFloat(char* at, float value);

// `value` as printf's "%.7g" writes it (and std::to_chars with the general
// format and a precision of 7). Returns the text's end.
char* PutSevenDigits(char* at, double value);
