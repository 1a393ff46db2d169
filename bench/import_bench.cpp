// The warm rounds: the import through the stand-in host, in process, the
// session of the main job (event 12, answer always yes, file, command ISO)
// on one program, with the default settings (line numbers on). Each round
// runs the bare read loop (bench/bare_loop.h) and then the import, so that
// both meet the machine in the same state; prints the best time of each
// over the rounds, and the drawing the import made: its entities by kind,
// the bytes of their records and their digest (bench/record_digest.h).
// Every import after the first finds the process started, its code warm
// and the index's room kept from the drawing before, which a user's
// import, the first of its process, never does: bench/process_bench times
// that one.
//
//   import_bench FILE.nc [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bare_loop.h"
#include "bench/record_digest.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/session/runner.h"
#include "host/base/transcript.h"

namespace {

std::string ImportSession(const char* path) {
  std::string quoted = "\"";
  for (const char* p = path; *p; ++p) {
    if (*p == '"' || *p == '\\') quoted += '\\';
    quoted += *p;
  }
  quoted += '"';
  return "event 12\nanswer always yes\nfile " + quoted + "\ncommand ISO\n";
}

// One import into a new drawing; its time in seconds, or < 0 on failure.
double ImportOnce(const std::string& session, std::string* transcript) {
  ResetHostState();
  transcript->clear();
  CaptureTranscript(transcript);
  auto start = std::chrono::steady_clock::now();
  int status = RunSessionText("import_bench", session);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  CaptureTranscript(nullptr);
  bool done = transcript->find("done ISO") != std::string::npos;
  return status == 0 && done ? took.count() : -1.0;
}

// The drawing's records in the order they were appended.
RecordDigest DigestOfDrawing() {
  RecordDigest digest;
  for (const IndexEntry& entry : DrawingIndex()) digest.Add(entry.record);
  return digest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: import_bench FILE.nc [ROUNDS]\n");
    return 2;
  }
  int rounds = argc > 2 ? atoi(argv[2]) : 3;
  if (!HostAttach()) return 1;
  std::string session = ImportSession(argv[1]);
  std::string transcript;
  transcript.reserve(1 << 16);
  double best = 1e30;
  double bestLoop = 1e30;
  long lines = 0;
  unsigned check = 0;
  EntityCounts made;
  uint32_t entities = 0;
  uint64_t bytes = 0;
  RecordDigest digest;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!BareLoopOnce(argv[1], &lines, &check)) {
      fprintf(stderr, "import_bench: can't open %s\n", argv[1]);
      return 1;
    }
    std::chrono::duration<double> loop = std::chrono::steady_clock::now() - start;
    if (loop.count() < bestLoop) bestLoop = loop.count();
    double seconds = ImportOnce(session, &transcript);
    if (seconds < 0) {
      fprintf(stderr, "import_bench: the import failed:\n%s\n", transcript.c_str());
      return 1;
    }
    if (i == 0) {
      made = AppendedEntities();
      entities = LiveEntityCount();
      bytes = LiveRecordBytes();
      digest = DigestOfDrawing();
    }
    if (seconds < best) best = seconds;
  }
  HostDetach();
  printf("read_loop_seconds %.6f\nread_loop_lines %ld\n", bestLoop, lines);
  printf("import_seconds %.6f\nimport_entities %u\nimport_record_bytes %llu\n", best,
         entities, static_cast<unsigned long long>(bytes));
  printf("import_kinds lines %u arcs %u circles %u texts %u points %u others %u\n", made.lines,
         made.arcs, made.circles, made.texts, made.points, made.polylines + made.others);
  printf("import_digest %016llx\n", static_cast<unsigned long long>(digest.value));
  return 0;
}
