// Fuzz target: the pictures. The input is a drawing, saved as a PNG or an
// SVG picture:
//   u8      format: PNG when its three low bits are 0, else SVG (a PNG
//           takes some fifty times as long, for the same drawing code)
//   f32 x2  the point the texts stand at or beside
//   u8      the entity count (at most 63)
//   ...     that many entities, as AddFuzzEntity takes them
// Coordinates, sizes and angles are any finite float: a NaN or infinity of
// the input is taken as zero, since cairo can't be handed those yet. Texts
// are any bytes (cairo refuses a text that is not UTF-8, and the save says
// so); records of any kind and length stand among the entities.
// XP_FUZZ_TRANSCRIPT=1 prints each input's drawing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/files/files.h"
#include "tests/fuzz/fuzz_drawing.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr uint8_t kFormatBits = 7;
constexpr uint8_t kMaxEntities = 63;

float FiniteFloat(FuzzBytes* in) {
  float v = TakeFloat(in);
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BeginFuzzInput();
  FuzzBytes in = MakeFuzzBytes(data, size);
  bool svg = (TakeByte(&in) & kFormatBits) != 0;
  Point at;
  at.x = FiniteFloat(&in);
  at.y = FiniteFloat(&in);
  int count = TakeByte(&in) % (kMaxEntities + 1);
  for (int i = 0; i < count && BytesLeft(in) > 0; ++i) AddFuzzEntity(&in, at, FuzzFloats::kFinite);
  if (getenv("XP_FUZZ_TRANSCRIPT")) fprintf(stderr, "%s", DrawingText().c_str());
  std::string path = MemoryFilePath("picture", std::string());
  std::string error;
  if (svg) {
    SaveSvg(path, PictureOptions(), &error);
  } else {
    SavePng(path, PictureOptions(), &error);
  }
  EndFuzzInput();
  return 0;
}
