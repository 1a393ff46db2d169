// EXPL at the largest polyline the 60000-byte limit allows: 7493 segments
// by number, node reduction on.
//
//   line    a line cut into 7493 segments, all nodes on one straight run:
//           the reduction's worst case, every node tested again for each
//           longer chord, (m - 1)(m - 2) / 2 distance tests for m nodes,
//           about m * m / 2
//   circle  a circle of 7493 segments so large that no node lies within the
//           tolerance of a chord: one distance test for each anchor
//
// Prints, for each, the time per object and the DistP2L calls per object
// beside m * m / 2, and checks what is left in the drawing.
//
//   explode_bench [REPEATS]     (default 5)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/drawing/drawing.h"
#include "host/session/runner.h"
#include "host/base/transcript.h"
#include "records/settings.h"
#include "shell/host.h"

// Every call of DistP2L, the module's and the host's, comes here first: the
// program is linked with --wrap=DistP2L (bench/CMakeLists.txt), and counts
// the calls before it hands them on to the host's own.
extern "C" float XPCALL __real_DistP2L(float x, float y, const Line2* line);

namespace {
uint64_t distP2LCalls = 0;
}  // namespace

extern "C" float XPCALL __wrap_DistP2L(float x, float y, const Line2* line) {
  ++distP2LCalls;
  return __real_DistP2L(x, y, line);
}

namespace {

constexpr int32_t kSegments = 7493;

struct Figure {
  const char* name;
  const char* setup;      // session lines drawing the object
  uint32_t nodesLeft;     // nodes the polyline must keep
  const char* predicted;  // what the reduction should cost
  double predictedCalls;
};

// The open line has m = 7494 nodes; the closed circle 7493, of which the
// anchors 0 to m - 3 test one node each.
constexpr double kLineNodes = kSegments + 1;
const Figure kFigures[] = {
    {"line", "add line 0 0 7493 0\n", 2, "m*m/2", kLineNodes * kLineNodes / 2},
    {"circle", "add circle 0 0 1000000\n", kSegments, "m-2", kSegments - 2.0},
};

const char kExplode[] = "command EXPL\nselect all\n";

struct Result {
  double secondsPerObject;
  uint64_t callsPerObject;
  bool ok;
};

bool RunOrSay(const std::string& name, const std::string& text) {
  if (RunSessionText(name, text) == 0) return true;
  std::fprintf(stderr, "explode_bench: session %s failed\n", name.c_str());
  return false;
}

// One object exploded `repeats` times, each time in a new drawing; only
// the command is timed.
Result Measure(const Figure& figure, int repeats, std::string* transcript) {
  Result result = {0.0, 0, true};
  double seconds = 0.0;
  uint64_t calls = 0;
  for (int r = 0; r < repeats && result.ok; ++r) {
    ResetHostState();
    transcript->clear();
    result.ok = RunOrSay("setup", figure.setup);
    uint64_t before = distP2LCalls;
    auto start = std::chrono::steady_clock::now();
    result.ok = result.ok && RunOrSay("explode", kExplode);
    auto stop = std::chrono::steady_clock::now();
    seconds += std::chrono::duration<double>(stop - start).count();
    calls += distP2LCalls - before;
    uint64_t wantBytes = 42 + 8 * uint64_t{figure.nodesLeft};
    if (LiveEntityCount() != 1 || LiveRecordBytes() != wantBytes) {
      std::fprintf(stderr, "explode_bench: %s left %u entities, %llu bytes\n",
                   figure.name, LiveEntityCount(),
                   static_cast<unsigned long long>(LiveRecordBytes()));
      result.ok = false;
    }
  }
  result.secondsPerObject = seconds / repeats;
  result.callsPerObject = calls / repeats;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  if (repeats < 1) repeats = 1;
  std::string transcript;
  CaptureTranscript(&transcript);
  HostAttach();
  explodeOptions = {kSegments, 0, 1, 0.2f, 0.05f};

  bool ok = true;
  std::printf("EXPL, %d segments by number, reduction on, tolerance 0.05, "
              "%d repeats\n", kSegments, repeats);
  std::printf("%-8s %12s %15s %20s %11s\n", "object", "ms/object",
              "DistP2L/object", "predicted", "nodes left");
  for (const Figure& figure : kFigures) {
    Result r = Measure(figure, repeats, &transcript);
    ok = ok && r.ok;
    std::printf("%-8s %12.3f %15llu %6s = %11.0f %11u\n", figure.name,
                r.secondsPerObject * 1e3,
                static_cast<unsigned long long>(r.callsPerObject),
                figure.predicted, figure.predictedCalls, figure.nodesLeft);
  }
  HostDetach();
  CaptureTranscript(nullptr);
  return ok ? 0 : 1;
}
