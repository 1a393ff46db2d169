// An opaque colour blended onto a pixel of the PNG through a mask of 8
// bits, as cairo's image backend blends it: each channel the colour's
// times the mask plus the pixel's times what the mask leaves, each product
// rounded as a byte's, saturating. The strokes' spans and the texts' glyphs
// blend through it.
#pragma once

#include <cstdint>

// The channels in bits 0-7 and 16-23 of x, each times y / 255, rounded as
// cairo's image backend rounds it: (t + t / 256) / 256 for t = x y + 128,
// two at once, as neither half can carry into the other.
inline uint32_t MulPair(uint32_t x, uint32_t y) {
  uint32_t t = (x & 0xff00ffu) * y + 0x800080u;
  return ((t + ((t >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
}

// Each of the two channels at most 255: one that is 256 or more has bit 8
// of its half set.
inline uint32_t SaturatePair(uint32_t x) {
  return (x | ((x >> 8) & 0x010001u) * 0xff) & 0xff00ffu;
}

// The pixel, a 32-bit word 0x??RRGGBB, blended towards rgb by `mask` of
// 255; its top byte is kept.
inline void BlendOver(uint32_t* pixel, uint32_t rgb, int mask) {
  if (mask <= 0) return;
  uint32_t old = *pixel;
  if (mask >= 255) {
    *pixel = (old & 0xff000000u) | rgb;
    return;
  }
  uint32_t keep = 255 - static_cast<uint32_t>(mask), on = static_cast<uint32_t>(mask);
  uint32_t redBlue = SaturatePair(MulPair(rgb, on) + MulPair(old, keep));
  uint32_t green = SaturatePair(MulPair(rgb >> 8, on) + MulPair(old >> 8, keep)) & 0xff;
  *pixel = (old & 0xff000000u) | redBlue | green << 8;
}
