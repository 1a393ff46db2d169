// The import through the stand-in host, in process: the session of the
// main job (event 12, answer always yes, file, command ISO) on one program,
// with the default settings (line numbers on). Each round runs the bare
// read loop and then the import, so that both meet the machine in the same
// state; prints the best time of each over the rounds, the drawing the
// import made, and the peak memory of the process against the bytes of the
// records in the drawing. The first import also maps the drawing's memory,
// which the later ones find kept from the drawing before: its time is
// printed apart.
//
//   import_bench FILE.nc [ROUNDS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/read_loop.h"
#include "host/drawing/drawing.h"
#include "host/session/runner.h"
#include "host/base/transcript.h"

namespace {

long PeakKilobytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: import_bench FILE.nc [RUNS]\n");
    return 2;
  }
  int runs = argc > 2 ? atoi(argv[2]) : 3;
  if (!HostAttach()) return 1;
  std::string session = ImportSession(argv[1]);
  std::string transcript;
  transcript.reserve(1 << 16);
  long baseline = PeakKilobytes();
  double best = 1e30;
  double bestLoop = 1e30;
  long lines = 0;
  unsigned check = 0;
  uint32_t entities = 0;
  uint64_t bytes = 0;
  long peak = 0;
  double first = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!ReadLoopOnce(argv[1], &lines, &check)) {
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
      first = seconds;
      peak = PeakKilobytes();
      entities = LiveEntityCount();
      bytes = LiveRecordBytes();
    }
    if (seconds < best) best = seconds;
  }
  HostDetach();
  printf("read_loop_seconds %.6f\nread_loop_lines %ld\n", bestLoop, lines);
  printf("import_first_seconds %.6f\n", first);
  printf("import_seconds %.6f\nimport_entities %u\nimport_record_bytes %llu\n", best,
         entities, static_cast<unsigned long long>(bytes));
  printf("import_baseline_kb %ld\nimport_peak_kb %ld\n", baseline, peak);
  return 0;
}
