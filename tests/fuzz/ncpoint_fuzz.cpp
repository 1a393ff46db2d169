// Fuzz target: NCPOINT over a drawing built from the input, with texts of
// any bytes and length at the labelled point, and an operator who picks,
// drags, holds Ctrl and Shift and switches ortho as the input says.
//
// The input, front to back:
//   u8   bit 0 ortho on at the start, bit 1 Ctrl held at the first point,
//        bit 2 the input ends with cancel (else end)
//   u8   the drawing's number of decimals
//   f32 x, f32 y   the point P where the texts stand
//   u8   number of entities (below 32), each as AddFuzzEntity takes it
//   then one operator action a byte (below), at most kMaxActions.
#include <string>

#include "host/drawing/drawing.h"
#include "tests/fuzz/fuzz_drawing.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr int kMaxEntities = 32;
constexpr int kMaxActions = 40;

enum Action : uint8_t {
  kPointAtP,
  kPointAnywhere,
  kMoveAnywhere,
  kMoveToP,
  kToggleShift,
  kToggleOrtho,
  kActionKinds,
};

struct Operator {
  bool shift = false;
  bool ortho = false;
};

std::string PointWords(float x, float y) { return FloatWord(x) + " " + FloatWord(y); }

std::string RawPointWords(FuzzBytes* in) {
  float x = TakeFloat(in);
  return PointWords(x, TakeFloat(in));
}

std::string ActionLine(uint8_t action, FuzzBytes* in, Point p, Operator* op) {
  switch (action % kActionKinds) {
    case kPointAtP:
      return "point " + PointWords(p.x, p.y) + "\n";
    case kPointAnywhere:
      return "point " + RawPointWords(in) + "\n";
    case kMoveAnywhere:
      return "move " + RawPointWords(in) + "\n";
    case kMoveToP:
      return "move " + PointWords(p.x, p.y) + "\n";
    case kToggleShift:
      op->shift = !op->shift;
      return op->shift ? "hold shift\n" : "release shift\n";
    default:
      op->ortho = !op->ortho;
      return op->ortho ? "ortho on\n" : "ortho off\n";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BeginFuzzInput();
  FuzzBytes in = MakeFuzzBytes(data, size);
  uint8_t flags = TakeByte(&in);
  SetDecimals(TakeByte(&in));
  Point p;
  p.x = TakeFloat(&in);
  p.y = TakeFloat(&in);
  SetLayerFrozen(1, true);
  int entities = TakeByte(&in) % kMaxEntities;
  for (int i = 0; i < entities; ++i) AddFuzzEntity(&in, p);
  uint32_t firstMade = NextRecordId();

  Operator op;
  op.ortho = (flags & 1) != 0;
  std::string session = op.ortho ? "ortho on\n" : "";
  if (flags & 2) session += "hold ctrl\n";
  session += "command NCPOINT\n";
  for (int i = 0; i < kMaxActions && BytesLeft(in) > 0; ++i) {
    session += ActionLine(TakeByte(&in), &in, p, &op);
  }
  session += (flags & 4) ? "cancel\n" : "end\n";
  RunFuzzSession(session);
  CheckRecordsFrom(firstMade);
  EndFuzzInput();
  return 0;
}
