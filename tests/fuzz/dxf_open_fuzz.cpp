// Fuzz target: opening a DXF drawing. The input is the file, any bytes,
// opened into a drawing that holds one line already. A file the host
// refuses leaves the drawing as it was; a file it opens appends only well
// formed records.
#include <cstdint>
#include <string>

#include "host/drawing/drawing.h"
#include "host/files/files.h"
#include "tests/fuzz/fuzz_drawing.h"
#include "tests/fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BeginFuzzInput();
  AddLine(0, 0, 1, 1);
  std::string before = DrawingText();
  std::string path = MemoryFilePath("dxf-drawing", std::string(reinterpret_cast<const char*>(data),
                                                               size));
  std::string error;
  if (!OpenDxf(path, 0, &error) && DrawingText() != before) {
    FailInput("refused (" + error + ") but the drawing changed");
  }
  CheckRecordsFrom(1);
  EndFuzzInput();
  return 0;
}
