/*
 * Converts one DXF drawing by feeding the host the session lines an operator's script would hold,
 * then saves the outputs and reports on them. Prepare checks the input and readies the sessions;
 * OpenDrawing attaches the host, opens the drawing, explodes it when asked, replays the sessions
 * and saves. RunOpenDrawing turns the outcome into an exit status and, with --json, a report. Both
 * fill the same RunReport, whose figures are taken before the host is detached.
 */
#include "host/session/open_drawing.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/commands/commands.h"
#include "host/drawing/drawing.h"
#include "host/registry/registry.h"
#include "host/session/import_settings.h"
#include "host/session/json_report.h"
#include "host/session/runner.h"
#include "host/session/summary_words.h"
#include "host/session/words.h"

namespace {

// Set while the program's statics are initialised, so the seconds reported include reading the
// command line.
const auto openStart = std::chrono::steady_clock::now();

void SayOnStandardError(const std::string& message) {
  fprintf(stderr, "xphost: %s\n", message.c_str());
}

// What the drawing held that the host doesn't read: the open's "skipped"
// lines of the transcript.
std::vector<std::string> LeftUnread(const std::string& said) {
  // Lines are matched by their first 8 characters, the length of "skipped ". A last line without a
  // newline is taken up to the end of the text.
  std::vector<std::string> skipped;
  for (size_t at = 0; at < said.size();) {
    size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    if (said.compare(at, 8, "skipped ") == 0) skipped.push_back(said.substr(at, end - at));
    at = end + 1;
  }
  return skipped;
}



bool Prepare(const CommandLine& line, std::vector<Session>* sessions, RunReport* report) {
  // Looked at here first, for the reason in the converter's own words: the
  // session's open would name a session line.
  struct stat info;
  // stat succeeds on a directory, so that case is given EISDIR by hand to get the system's usual
  // wording.
  int error = stat(line.open.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) return Failed(report, "cannot open " + line.open + ": " + std::strerror(error));
  return PrepareRunFiles(line, sessions, report);
}

int OpenDrawing(const CommandLine& line, RunReport* report) {
  std::vector<Session> sessions;
  if (!Prepare(line, &sessions, report)) return kExitFailed;
  HideTranscript(!line.transcript);
  if (!HostAttach()) return EndFailedRun(report, LastSessionError());
  std::string said;
  // Only the open is captured, so that LeftUnread sees none of the lines said by the explode or
  // the sessions.
  CaptureTranscript(&said);
  int status = RunSessionText("--open", "event 12\nopen " + SessionWord(line.open) + "\n");
  CaptureTranscript(nullptr);
  if (status != 0) return EndFailedRun(report, ConverterSessionError());
  // Counted before EXPL runs, so the summary can give both the entities read and those left after
  // it.
  EntityCounts opened = AppendedEntities();
  // EXPL asks for the entities to explode: all of them.
  if (line.explode && RunSessionText("--explode", "command EXPL\nselect all\n") != 0) {
    return EndFailedRun(report, line.open + ": " + ConverterSessionError());
  }
  FlushTranscript();
  if (const Session* failed = RunSessions(sessions)) {
    return EndFailedRun(report, failed->name + ": " + LastSessionError());
  }
  std::string why;
  if (!SaveOutputs(line, &why)) return EndFailedRun(report, why);
  if (line.json) TakeDrawingFigures(line, report);
  HostDetach();
  FlushTranscript();
  // Filled before the quiet return, because the JSON report needs the notes even when no summary
  // is printed.
  report->notes = LeftUnread(said);
  if (line.quiet) return kExitDone;
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
  char time[32];
  snprintf(time, sizeof time, "%.2f s", seconds);
  std::string made = EntitiesText(opened) + " read";
  if (line.explode) made += ", " + CountedNumber(LiveEntityCount(), "entity", "entities") + " after EXPL";
  std::string out = line.out.empty() ? "no output (--out FILE writes one)"
                                     : OutputsText(line) + " written";
  SayOnStandardError(line.open + ": " + made + "; " + out + "; " + time);
  for (const std::string& skipped : report->notes) SayOnStandardError(line.open + ": " + skipped);
  return kExitDone;
}

}  // namespace

int RunOpenDrawing(const CommandLine& line) {
  RunReport report;
  report.file = line.open;
  report.drawing = true;
  int status = OpenDrawing(line, &report);
  report.status = status;
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
  if (!line.json) return status;
  SendReportText(line, ReportText(report));
  // If ending the reports fails, a run that was otherwise done counts as failed; a run that had
  // already failed keeps its own status.
  return EndReports(line) || status != kExitDone ? status : kExitFailed;
}
