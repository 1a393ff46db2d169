/*
 * Turns the figures of one run into a single line of JSON and delivers it. TakeDrawingFigures
 * fills the report from the live drawing and the files on disk, ReportText renders it from the
 * report alone, and SendReportText either prints it at once or adds it to the string `gathered`,
 * which the whole process shares. EndReports writes that string in one go, so it has to come after
 * the last SendReportText. A top-level figure that isn't known becomes null instead of being left
 * out, so the top-level keys are the same in each report.
 */
#include "host/session/json_report.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/base/file.h"
#include "host/drawing/store.h"
#include "host/session/summary_words.h"

namespace {

using Json = nlohmann::ordered_json;

// The drawing keeps 32-bit coordinates: nine digits tell each apart, and
// more would only show the float's binary tail.
Json Coordinate(double value) {
  // JSON has no form for NaN or the infinities, so they become null.
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  snprintf(text, sizeof text, "%.9g", value);
  // The text is read back so that the value stays a JSON number and not a string. The float 0.1
  // widens to 0.10000000149..., prints as 0.100000001 and is sent as that.
  return std::strtod(text, nullptr);
}

Json Range(double low, double high) { return Json::array({Coordinate(low), Coordinate(high)}); }

const char* StatusWord(int status) {
  switch (status) {
    case kExitDone: return "done";
    case kExitStopped: return "stopped";
    case kExitUsage: return "refused";
    // Any status without a case of its own counts as a failure; the exact number still goes out as
    // "exit_status".
    default: return "failed";
  }
}

Json LinesJson(const ReportLines& lines) {
  return Json{{"count", lines.count}, {"lines", lines.first}, {"more", lines.more}};
}

Json EntitiesJson(const RunReport& report) {
  const EntityCounts& c = report.kinds;
  Json kinds{{"point", c.points}, {"line", c.lines},         {"arc", c.arcs},
             {"circle", c.circles}, {"text", c.texts}, {"polyline", c.polylines},
             {"other", c.others}};
  uint64_t total = EntityTotal(c);
  Json layers = Json::object();
  for (const auto& layer : report.layers) layers[layer.first] = layer.second;
  return Json{{"total", total}, {"by_kind", kinds}, {"by_layer", layers}};
}

Json ExtentsJson(const RunReport& report) {
  // A box around nothing has no usable corners, so the whole object is null. With a box but no
  // known depth only "z" is null.
  if (report.extents.Empty()) return nullptr;
  const DrawingExtents& box = report.extents;
  return Json{{"x", Range(box.x0, box.x1)},
              {"y", Range(box.y0, box.y1)},
              {"z", report.zKnown ? Range(report.zMin, report.zMax) : Json(nullptr)}};
}

// Entities of the live drawing by kind, and by the name of their layer.
void CountEntities(RunReport* report) {
  // Keyed by the layer's number, so the report lists the layers in ascending number, negative ones
  // first, whatever order the entities were drawn in.
  std::map<int16_t, uint64_t> byLayer;
  EntityCounts& c = report->kinds;
  for (const IndexEntry& entry : DrawingIndex()) {
    // The index also holds entries that are no longer live; counting them would report entities
    // the drawing doesn't show.
    if (!entry.Live()) continue;
    ++byLayer[entry.record->layer];
    switch (entry.record->kind) {
      case kKindPoint: ++c.points; break;
      case kKindLine: ++c.lines; break;
      case kKindArc: ++c.arcs; break;
      case kKindCircle: ++c.circles; break;
      case kKindText: ++c.texts; break;
      case kKindPolyline: ++c.polylines; break;
      default: ++c.others; break;
    }
  }
  for (const auto& layer : byLayer) report->layers.emplace_back(LayerName(layer.first), layer.second);
}

// The reports of --json=FILE, one line each, until the run's end.
std::string gathered;

}  // namespace

void TakeDrawingFigures(const CommandLine& line, RunReport* report) {
  report->drawn = true;
  DrawingUnits units = CurrentDrawingUnits();
  report->units = units == DrawingUnits::kUnknown ? std::string() : UnitsWord(units);
  CountEntities(report);
  report->extents = ExtentsOfGeometry();
  for (const std::string& out : OutputsOf(line)) {
    struct stat info;
    // Standard output and whatever is no regular file, such as a pipe, get -1, which ReportText
    // turns into null. A file that can't be looked up gets the same.
    bool sized = out != "-" && stat(out.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    report->outputs.push_back(RunReport::Output{out, sized ? int64_t(info.st_size) : -1});
  }
}

std::string ReportText(const RunReport& report) {
  Json object;
  object["file"] = report.file;
  object["kind"] = report.drawing ? "drawing" : "program";
  object["status"] = StatusWord(report.status);
  object["exit_status"] = report.status;
  object["errors"] = report.errors;
  object["dialect"] = report.dialect.empty() ? Json(nullptr) : Json(report.dialect);
  object["reading"] = report.reading;
  object["units"] = report.units.empty() ? Json(nullptr) : Json(report.units);
  object["lines"] = report.linesKnown ? Json{{"read", report.lines}, {"as_numbered", report.importLines}}
                                      : Json(nullptr);
  object["entities"] = report.drawn ? EntitiesJson(report) : Json(nullptr);
  object["extents"] = report.drawn ? ExtentsJson(report) : Json(nullptr);
  object["questions"] = LinesJson(report.questions);
  object["stopped_at"] = report.stopped ? Json(report.stoppedAt) : Json(nullptr);
  Json warnings = Json::array();
  for (const RunReport::Warning& warning : report.warnings) {
    Json one{{"text", warning.text}};
    // The line figures are merged into the warning's own object, beside its text: {"text": ...,
    // "count": 3, "lines": [4, 9, 12], "more": false}.
    one.update(LinesJson(warning.lines));
    warnings.push_back(one);
  }
  object["warnings"] = warnings;
  object["notes"] = report.notes;
  Json outputs = Json::array();
  for (const RunReport::Output& out : report.outputs) {
    outputs.push_back({{"path", out.path}, {"bytes", out.bytes < 0 ? Json(nullptr) : Json(out.bytes)}});
  }
  object["outputs"] = outputs;
  // Rounded to milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
  object["seconds"] = std::round(report.seconds * 1000) / 1000;
  // Texts from the program that are no UTF-8 are shown with U+FFFD, not refused.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void SendReportText(const CommandLine& line, const std::string& text) {
  if (line.jsonFile.empty()) {
    fprintf(stdout, "%s\n", text.c_str());
    // Flushed after each report, so that a script reading from a pipe gets it when it is sent and
    // not when the buffer fills.
    fflush(stdout);
  } else {
    gathered += text + "\n";
  }
}

bool EndReports(const CommandLine& line) {
  // Without a file the reports have already gone to standard output, so there is nothing left to
  // write or to fail.
  if (line.jsonFile.empty()) return true;
  std::string reason;
  auto fill = [](OutputFile* file, std::string*) { return file->Write(gathered.data(), gathered.size()); };
  if (WriteWholeFile(line.jsonFile, fill, &reason)) return true;
  fprintf(stderr, "xphost: %s\n", CannotWrite(line.jsonFile, reason).c_str());
  return false;
}
