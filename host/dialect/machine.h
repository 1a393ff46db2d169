// The modal state of a controller reading a program, as far as the
// drawing on XY needs it: the units, the distance modes, the plane, the
// motion, the work offsets that the program itself sets, the G92 offset,
// the home positions and where the tool is. Positions are in the frame
// of the machine and in the drawing's units: the program's first units.
#pragma once

#include <cstdint>

#include "host/dialect/ngc_line.h"

struct Axes {
  double x = 0, y = 0, z = 0;
  double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
  double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

struct Machine {
  // Numbers without a decimal point are divided by this, in millimetres
  // and in inches.
  double wholeDivisorMm = 1, wholeDivisorIn = 1;
  bool drawingInInches = false;  // the drawing's units, the program's first
  bool inches = false;           // the program's units now
  bool incremental = false;      // G91
  bool centresIncremental = true;  // G91.1, the default; G90.1 clears it
  int plane = 170;               // G17, G18, G19 as their codes times ten
  int motion = 0;                // the modal motion's code times ten
  bool retractToR = false;       // G99; G98 returns to the level before the cycle
  double cycleR = 0;             // the drilling cycles' R level, in the machine's Z
  int system = 1;                // the work coordinate system, 1 (G54) to 9 (G59.3)
  Axes workOffsets[10];          // [0] is unused: P0 of G10 names the current system
  bool offsetSet[10] = {};       // set by G10 in the program
  Axes g92;
  Axes home28, home30;           // machine positions; 0 until G28.1, G30.1
  Axes position;                 // the tool, in the machine's frame
  // The lowest and highest Z that drawn moves and drilling cycles reach;
  // the lowest above the highest while none has.
  double zLowest = 1e300, zHighest = -1e300;
  void ReachZ(double z) {
    if (z < zLowest) zLowest = z;
    if (z > zHighest) zHighest = z;
  }

  // The drawing's units for one of the program's.
  double Scale() const {
    if (inches == drawingInInches) return 1;
    return inches ? 25.4 : 1 / 25.4;
  }
  // A word's number in the drawing's units.
  double Length(const NgcToken& word) const {
    double value = word.hasPoint ? word.value : word.value / (inches ? wholeDivisorIn : wholeDivisorMm);
    return value * Scale();
  }
  // The offset of the program's coordinates from the machine's.
  double Offset(int axis) const { return workOffsets[system][axis] + g92[axis]; }
};
