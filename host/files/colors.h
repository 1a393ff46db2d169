// The 256 colours of the DXF colour index, as the host shows colour numbers.
#pragma once

#include <cstdint>

struct Rgb {
  uint8_t r, g, b;
};

// 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 7 white, 8 and 9
// greys, 10 to 249 a wheel of 24 hues in five shades, each full and pale,
// 250 to 255 greys. 0 (by block) is black.
Rgb DxfColor(uint8_t index);

// The colour a number is drawn in on white paper: 7 (white on a dark
// screen) is black, and a colour too light to be seen on white (yellow 2,
// the palest greys and hues) is a darker shade of itself.
Rgb PaperColor(uint8_t index);

// The colour of a picture's bearings (origin mark, scale bar, caption): a
// dark slate that no colour of the index comes close to.
constexpr Rgb kBearingsColor = {0x33, 0x55, 0x77};
