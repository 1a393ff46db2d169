// The G codes and letters the scanner and the translator sort words by.
// A G code is held as its number times ten, so that G91.1 is 911 and G1 is
// 10.
#pragma once

#include <cmath>

#include "host/dialect/ngc_line.h"

inline int GCodeOf(const NgcToken& word) {
  return static_cast<int>(std::fabs(word.value) * 10 + 0.5);
}

// G0 to G3, the drilling cycles and G80, which cancels them.
inline bool IsCycleCode(int code) {
  return code == 730 || (code >= 810 && code <= 890 && code % 10 == 0);
}
inline bool IsMotionCode(int code) {
  return code == 0 || code == 10 || code == 20 || code == 30 || code == 800 ||
         IsCycleCode(code) || code == 382 || code == 383 || code == 384 || code == 385;
}
// G54 to G59, G59.1 to G59.3: the coordinate system 1 to 9; 0 for others.
inline int WorkOffsetOf(int code) {
  if (code >= 540 && code <= 590 && code % 10 == 0) return (code - 540) / 10 + 1;
  if (code >= 591 && code <= 593) return code - 591 + 7;
  return 0;
}
inline bool IsWorkOffsetCode(int code) { return WorkOffsetOf(code) != 0; }

// The words whose numbers are coordinates or arc sizes.
inline bool IsCoordinateLetter(char letter) {
  return letter == 'X' || letter == 'Y' || letter == 'Z' || letter == 'I' || letter == 'J' ||
         letter == 'K' || letter == 'R';
}
// The axes and the extruder of today's controllers, which the module doesn't know.
inline bool IsOtherLetter(char letter) {
  return letter == 'A' || letter == 'B' || letter == 'C' || letter == 'E' || letter == 'U' ||
         letter == 'V' || letter == 'W';
}
