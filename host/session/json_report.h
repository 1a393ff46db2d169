// The summary of a run as JSON (--json): one object a program or drawing,
// on one line, for scripts. docs/run_report.schema.json says what it holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/drawing/drawing.h"

#include "host/session/options.h"

// Line numbers of the program, the first few distinct ones kept.
struct ReportLines {
  uint64_t count = 0;
  std::vector<uint64_t> first;
  bool more = false;  // distinct lines beyond the first few
};

struct RunReport {
  std::string file;  // as the command line names it; "-" standard input
  bool drawing = false;  // --open: a drawing, not a program
  int status = kExitDone;
  std::vector<std::string> errors;  // why the run failed, as said on standard error
  // What the run read: the reading and its summary's lines, the lines.
  std::string dialect;  // "module" or "ngc"; empty for a drawing
  std::vector<std::string> reading;
  bool linesKnown = false;
  uint64_t lines = 0, importLines = 0;
  ReportLines questions;  // bad lines answered yes
  bool stopped = false;
  uint64_t stoppedAt = 0;
  struct Warning {
    std::string text;
    ReportLines lines;
  };
  std::vector<Warning> warnings;
  std::vector<std::string> notes;  // what else the run said of its input
  // The depth of the program, in the drawing's units, where the reading
  // follows Z.
  bool zKnown = false;
  double zMin = 0, zMax = 0;
  // The drawing, its figures taken by TakeDrawingFigures.
  bool drawn = false;
  std::string units;  // "mm", "in"; empty where unknown
  EntityCounts kinds;
  std::vector<std::pair<std::string, uint64_t>> layers;  // by name, those with entities
  DrawingExtents extents;
  struct Output {
    std::string path;  // "-" standard output
    int64_t bytes;     // -1 where it can't be known
  };
  std::vector<Output> outputs;
  uint64_t entities = 0;  // what the import made, for a batch's totals
  double seconds = 0;
};

// Takes the drawing's figures into the report: its units, its entities by
// kind and by layer, the box around its geometry (the texts left out), and
// the outputs written with their sizes. After the saves, while the drawing
// is there.
void TakeDrawingFigures(const CommandLine& line, RunReport* report);

// The report as one line of JSON, without its line end.
std::string ReportText(const RunReport& report);

// Where --json sends a report: standard output as it comes, or the file
// of --json=FILE, written whole by EndReports.
void SendReportText(const CommandLine& line, const std::string& text);
// Writes the reports sent for --json=FILE; false, said on standard error,
// when it fails. Nothing to do without one.
bool EndReports(const CommandLine& line);
