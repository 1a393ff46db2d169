// The readings' pass over a program before the import: the scan that
// every reading makes (--dialect auto chooses by it), shared out among the
// processors the process may run on as the converter makes it and in
// order on one thread, and the scan and the
// translation of the NGC reading, written into a file of no name, against
// the import of the program itself in the same process, with the default
// settings. Each round runs the three in turn, so that they meet the
// machine in the same state; prints the best time of each over the rounds.
//
//   dialect_bench FILE.nc [ROUNDS]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/base/file.h"
#include "host/base/transcript.h"
#include "host/dialect/scan.h"
#include "host/dialect/scan_piece.h"
#include "host/dialect/translate.h"
#include "host/drawing/drawing.h"
#include "host/session/runner.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ImportSession(const char* path) {
  std::string quoted = "\"";
  for (const char* p = path; *p; ++p) {
    if (*p == '"' || *p == '\\') quoted += '\\';
    quoted += *p;
  }
  return "event 12\nanswer always yes\nfile " + quoted + "\"\ncommand ISO\n";
}

// The scan in order on one thread: its time in seconds, < 0 on failure.
double ScanInOrder(int program) {
  auto start = Clock::now();
  ProgramScan scan;
  return ScanProgramInOrder(program, &scan) ? Since(start) : -1;
}

// The scan, then the translation after it: their times in seconds, each
// < 0 on failure.
void ReadOnce(int program, int translated, double* scanned, double* both) {
  auto start = Clock::now();
  ProgramScan scan;
  bool read = ScanProgram(program, &scan);
  *scanned = read ? Since(start) : -1;
  Translation translation;
  std::string why;
  bool written = lseek(translated, 0, SEEK_SET) == 0 && ftruncate(translated, 0) == 0 &&
                 TranslateProgram(program, scan, ReadingSettings(), translated, &translation, &why);
  *both = read && written ? Since(start) : -1;
}

double ImportOnce(const std::string& session) {
  ResetHostState();
  std::string transcript;
  CaptureTranscript(&transcript);
  auto start = Clock::now();
  int status = RunSessionText("dialect_bench", session);
  double took = Since(start);
  CaptureTranscript(nullptr);
  return status == 0 && transcript.find("done ISO") != std::string::npos ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dialect_bench FILE.nc [ROUNDS]\n");
    return 2;
  }
  int rounds = argc > 2 ? atoi(argv[2]) : 5;
  int program = open(argv[1], O_RDONLY);
  std::string unused;
  int translated = OpenUnnamedFile(&unused);
  if (program < 0 || translated < 0 || !HostAttach()) {
    fprintf(stderr, "dialect_bench: can't open %s or a file of no name\n", argv[1]);
    return 1;
  }
  std::string session = ImportSession(argv[1]);
  double bestScan = 1e30, bestInOrder = 1e30, bestBoth = 1e30, bestImport = 1e30;
  for (int i = 0; i < rounds; ++i) {
    double scanned, both;
    ReadOnce(program, translated, &scanned, &both);
    double inOrder = ScanInOrder(program);
    double imported = ImportOnce(session);
    if (scanned < 0 || inOrder < 0 || both < 0 || imported < 0) {
      fprintf(stderr, "dialect_bench: a reading or the import failed\n");
      return 1;
    }
    if (scanned < bestScan) bestScan = scanned;
    if (inOrder < bestInOrder) bestInOrder = inOrder;
    if (both < bestBoth) bestBoth = both;
    if (imported < bestImport) bestImport = imported;
  }
  HostDetach();
  printf("scan_seconds %.6f\nscan_in_order_seconds %.6f\nscan_and_translation_seconds %.6f\n"
         "import_seconds %.6f\n",
         bestScan, bestInOrder, bestBoth, bestImport);
  return 0;
}
