// Fuzz target: EXPL over a drawing built from the input, with explode
// settings of any bit pattern (NaN, infinite, zero and negative counts,
// lengths and tolerances among them), as a stored "ExplOpt" gives them.
//
// The input, front to back:
//   20 bytes   the stored "ExplOpt"
//   u8   bit 0 the selection is cancelled, bit 1 only the objects of the
//        next byte's bits are selected (else all), bit 2 EXPL runs a second
//        time over what the first made (while that stays small work), bit 3
//        undo afterwards, which must give back the drawing as it was
//   u8   the selection bits (objects 1 to 8)
//   u8   number of entities (below 8), each as AddFuzzEntity takes it
#include <string>

#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "records/settings.h"
#include "tests/fuzz/fuzz_drawing.h"
#include "tests/fuzz/fuzz_host.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr int kMaxEntities = 8;
// The second EXPL samples the polylines that the first made, and the host
// walks a polyline's nodes for every point sampled: it runs only while
// that work stays small, so that the fuzzer keeps its pace.
constexpr uint32_t kSecondPassNodes = 1024;

std::string SelectLine(uint8_t flags, uint8_t chosen, int entities) {
  if (flags & 1) return "cancel\n";
  std::string ids;
  for (int id = 1; (flags & 2) && id <= entities && id <= 8; ++id) {
    if (chosen & (1 << (id - 1))) ids += " " + std::to_string(id);
  }
  return ids.empty() ? "select all\n" : "select" + ids + "\n";
}

uint32_t LivePolylineNodes() {
  uint32_t nodes = 0;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live() && entry.record->kind == kKindPolyline) {
      nodes += NodesHeld(reinterpret_cast<const PolylineEntity*>(entry.record),
                         ReadableLength(entry.record));
    }
  }
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BeginFuzzInput();
  FuzzBytes in = MakeFuzzBytes(data, size);
  StoreSettingsValue("ExplOpt", TakeText(&in, sizeof(ExplodeOptions)));
  LoadStoredSettings();
  uint8_t flags = TakeByte(&in);
  uint8_t chosen = TakeByte(&in);
  int entities = TakeByte(&in) % kMaxEntities;
  for (int i = 0; i < entities; ++i) AddFuzzEntity(&in, Point{0.0f, 0.0f});
  uint32_t firstMade = NextRecordId();
  std::string before = (flags & 8) ? DrawingText() : std::string();

  RunFuzzSession("command EXPL\n" + SelectLine(flags, chosen, entities));
  CheckRecordsFrom(firstMade);
  bool again = (flags & 4) && LivePolylineNodes() <= kSecondPassNodes;
  if (again) {
    RunFuzzSession("command EXPL\nselect all\n");
    CheckRecordsFrom(firstMade);
  }
  if (flags & 8) {
    RunFuzzSession(again ? "undo\nundo\n" : "undo\n");
    if (DrawingText() != before) FailInput("undo did not give back the drawing");
  }
  EndFuzzInput();
  return 0;
}
