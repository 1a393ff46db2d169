// An opaque colour blended onto a pixel of the PNG through a mask of 8
// bits, as cairo's image backend blends it: each channel the colour's
// times the mask plus the pixel's times what the mask leaves, each product
// rounded as a byte's, saturating.
#pragma once

#include <algorithm>
#include <cstdint>

inline uint32_t MulBytes(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 0x80;
  return (t + (t >> 8)) >> 8;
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
  uint32_t keep = 255 - static_cast<uint32_t>(mask), blended = old & 0xff000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t channel =
        MulBytes((rgb >> shift) & 0xff, mask) + MulBytes((old >> shift) & 0xff, keep);
    blended |= std::min(channel, 255u) << shift;
  }
  *pixel = blended;
}
