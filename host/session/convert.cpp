// The converter. Before anything runs it checks what can be checked: the
// program can be opened (it is held open, or copied from a pipe), the
// output's folder is there, the settings files read. Then it fills the
// stored import settings from the options, imports the program as an
// operator would (every question answered yes, or no with
// --stop-on-error), runs the sessions given after it, and writes the output
// only when all of that succeeded. What happened is summed up on standard
// error; the transcript is printed only when asked for.
#include "host/session/convert.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/commands/commands.h"
#include "host/dialect/dialect.h"
#include "host/drawing/drawing.h"
#include "host/drawing/label_height.h"
#include "host/drawing/sources.h"
#include "host/files/files.h"
#include "host/files/page.h"
#include "host/registry/registry.h"
#include "host/session/batch.h"
#include "host/session/entity_blocks.h"
#include "host/session/import_settings.h"
#include "host/session/json_report.h"
#include "host/session/program_input.h"
#include "host/session/program_layers.h"
#include "host/session/runner.h"
#include "host/session/summary_words.h"
#include "host/session/words.h"
#include "records/requests.h"

namespace {

// The start of the process, which the summary's time is counted from.
const auto processStart = std::chrono::steady_clock::now();
// The import makes about one entity for so many bytes of a program: a
// move and its line number for a block of some 30 characters. A guess too
// small costs a copy of the index as it grows; one too large, address
// space that the largest programs need for their records.
constexpr uint64_t kProgramBytesPerEntity = 17;
// Line numbers shown of the bad lines and of each warning.
constexpr size_t kLinesShown = 5;

void SayOnStandardError(const std::string& message) {
  fprintf(stderr, "xphost: %s\n", message.c_str());
}


// ---- Before the run -----------------------------------------------------------

// ---- What the import showed --------------------------------------------------

// Line numbers, of which the first few distinct ones are kept.
struct LineList {
  uint64_t count = 0;
  std::vector<uint64_t> first;
  bool more = false;  // distinct lines beyond the first few

  void Add(uint64_t line) {
    ++count;
    if (!first.empty() && first.back() == line) return;
    if (first.size() < kLinesShown) {
      first.push_back(line);
    } else {
      more = true;
    }
  }
  std::string Text() const {
    std::string text = first.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < first.size(); ++i) text += (i ? ", " : "") + GroupedNumber(first[i]);
    return more ? text + ", ..." : text;
  }
};

struct Warning {
  std::string text;  // without its line number
  LineList lines;
};

// The questions and warnings of the import, as the modal services record
// them. Every question the import asks is about a bad line: yes reads on,
// no stops the import there.
struct Outcome {
  LineList readOn;         // bad lines answered yes
  uint64_t stoppedAt = 0;  // the bad line answered no
  bool stopped = false;
  std::vector<Warning> warnings;

  void Note(const ModalOutcome& shown) {
    if (shown.kind == ModalOutcome::Kind::kQuestion) {
      if (shown.given) {
        readOn.Add(shown.line);
      } else {
        stopped = true;
        stoppedAt = shown.line;
      }
    } else if (shown.kind == ModalOutcome::Kind::kWarning) {
      NoteWarning(shown.text, shown.line);
    }
  }

  void NoteWarning(const std::string& text, uint64_t line) {
    auto same = [&text](const Warning& w) { return w.text == text; };
    auto found = std::find_if(warnings.begin(), warnings.end(), same);
    if (found == warnings.end()) {
      warnings.push_back(Warning{text, {}});
      found = warnings.end() - 1;
    }
    if (line > 0) {
      found->lines.Add(line);
    } else {
      ++found->lines.count;
    }
  }
};

std::string ImportSessionText(const CommandLine& line, const std::string& importPath) {
  return std::string("event 12\n") +
         (line.stopOnError ? "answer always no\n" : "answer always yes\n") + "file " +
         SessionWord(importPath) + "\n" + "command ISO\n";
}

// Chooses the reading of the program, with the settings the module will
// import with, and writes the NGC reading's translation.
bool PrepareReading(const CommandLine& line, const ProgramInput& program,
                    DialectReading* reading, std::string* why) {
  Dialect dialect = Dialect::kAuto;
  DialectNamed(line.dialect, &dialect);
  ImportOptions stored = StoredImportSettings();
  ReadingSettings settings{line.settings.divisor, stored.divisor,
                           (stored.flags & kFlagRelativeIJ) != 0, AnyOutputShowsBlocks(line)};
  if (reading->Prepare(dialect, program.fd, settings, why)) return true;
  *why = "cannot read " + line.import + ": " + *why;
  return false;
}


// Everything that can be checked before the module is attached: false, with
// the reason said, when something can't be read or written.
bool Prepare(const CommandLine& line, ProgramInput* program, std::vector<Session>* sessions,
             DialectReading* reading, RunReport* report) {
  std::string why;
  if (!OpenProgram(line.import, program, &why)) return Failed(report, why);
  if (!PrepareRunFiles(line, sessions, report)) return false;
  if (!StoreImportSettings(line.settings, &why) || !PrepareReading(line, *program, reading, &why)) {
    return Failed(report, why);
  }
  uint64_t file = 0, import = 0;
  if (reading->LinesCounted(&file, &import)) {  // the summary's count needs no pass of its own
    program->linesCounted = true;
    program->countedLines = {file, import};
  }
  return true;
}

// The line numbers of the import at the height given, else at the one
// that fits them to the drawing, which becomes the drawing's current text
// height as a given one does (a drawing without line numbers keeps its own).
void FitLineNumbers(const CommandLine& line) {
  float height = line.textHeight ? *line.textHeight : FittingLabelHeight(1);
  if (height <= 0) return;
  if (!line.textHeight) SetTextHeight(height);
  ResizeTexts(1, height);
}

// Imports the program as an operator would, what the modal services showed
// recorded into `outcome`. False when a line of the import's session failed.
bool Import(const CommandLine& line, const ProgramInput& program, DialectReading* reading,
            Outcome* outcome, EntityCounts* made) {
  if (line.textHeight) SetTextHeight(*line.textHeight);
  ExpectEntities(program.bytes / kProgramBytesPerEntity);
  reading->SetUnits();
  const std::string& path = reading->Ngc() ? reading->ImportPath() : program.importPath;
  RecordModalOutcomes([outcome](const ModalOutcome& shown) { outcome->Note(shown); });
  int status = RunSessionText("--import", ImportSessionText(line, path));
  RecordModalOutcomes(ModalOutcomeSink());
  FlushTranscript();  // what the import said, before the sessions after it run
  if (status != 0) return false;
  reading->AppendAfterImport();
  FitLineNumbers(line);
  *made = AppendedEntities();
  return true;
}

// The import showed nothing and drew nothing: it may not have opened the
// program at all (it ends silently then). The reason, when it could not;
// empty when it read the program.
std::string WhyNothingRead(const ProgramInput& program, const Outcome& outcome,
                           const EntityCounts& made) {
  bool shown = outcome.stopped || outcome.readOn.count > 0 || !outcome.warnings.empty();
  if (shown || EntityTotal(made) > 0) return std::string();
  return WhyImportCannotOpen(program);
}

// The lines the import read: up to the bad line it stopped at (as the
// import numbers it), else all; not counted for a summary that is not said.
ProgramLines LinesRead(const CommandLine& line, const ProgramInput& program,
                       const Outcome& outcome) {
  if (outcome.stopped) return {outcome.stoppedAt, outcome.stoppedAt};
  return line.quiet && !line.json ? ProgramLines() : CountProgramLines(program);
}

// "39 lines read", and where the import read long lines in pieces, which
// its line numbers count, how far those numbers go.
std::string LinesReadText(const ProgramLines& lines) {
  std::string read = CountedNumber(lines.file, "line", "lines") + " read";
  if (lines.import == lines.file) return read;
  return read + " (" + GroupedNumber(lines.import) +
         " as the import numbers them: it reads a line of more than 249 characters in pieces)";
}

// "39 lines read, 51 entities (...); drill.png written; 0.05 s"
std::string SummaryText(const CommandLine& line, const ProgramLines& lines,
                        const Outcome& outcome, const EntityCounts& made, double seconds) {
  char time[32];
  snprintf(time, sizeof time, "%.2f s", seconds);
  std::string read = lines.import == 0 && !outcome.stopped ? "an empty program, no blocks"
                                                           : LinesReadText(lines);
  std::string out = line.out.empty() ? "no output (--out FILE writes one)" : OutputsText(line) + " written";
  return read + ", " + EntitiesText(made) + "; " + out + "; " + time;
}

// The summary on standard error: the stop even when quiet, then what was
// read and made, the bad lines read on and each warning.
void SaySummary(const CommandLine& line, const ProgramLines& lines, const Outcome& outcome,
                const EntityCounts& made, double seconds,
                const std::vector<std::string>& reading) {
  const std::string name = line.import == "-" ? "standard input" : line.import;
  if (!line.quiet) SayOnStandardError(name + ": " + reading.front());
  if (outcome.stopped) {
    SayOnStandardError(name + ": the import stopped at the bad line " +
                       GroupedNumber(outcome.stoppedAt) + " (--stop-on-error); " +
                       (line.out.empty() ? std::string("nothing written")
                                         : "what was read before it is in " + OutputsText(line)));
  }
  if (line.quiet) return;
  SayOnStandardError(name + ": " + SummaryText(line, lines, outcome, made, seconds));
  if (outcome.readOn.count > 0) {
    SayOnStandardError(name + ": " +
                       CountedNumber(outcome.readOn.count, "error question", "error questions") +
                       " answered yes, read on (" + outcome.readOn.Text() + ")");
  }
  for (const Warning& warning : outcome.warnings) {
    std::string where = warning.lines.first.empty() ? "" : " (" + warning.lines.Text() + ")";
    SayOnStandardError(name + ": warning " + Quote(warning.text) + " " +
                       CountedNumber(warning.lines.count, "time", "times") + where);
  }
  for (size_t i = 1; i < reading.size(); ++i) SayOnStandardError(name + ": " + reading[i]);
}

// What the page shows beside the drawing: the summary's lines, the lines
// they name as file lines.
void TellPageOfRun(const CommandLine& line, const ProgramInput& program, const Outcome& outcome,
                   const EntityCounts& made) {
  ProgramLines lines = outcome.stopped ? ProgramLines{outcome.stoppedAt, outcome.stoppedAt}
                                       : CountProgramLines(program);
  PageNotes page;
  std::string read = lines.import == 0 && !outcome.stopped ? "an empty program, no blocks"
                                                            : LinesReadText(lines);
  // The program's name without its folder: a page is made to be passed on.
  page.summary = BaseName(line.import) + ": " + read + ", " + EntitiesText(made);
  auto note = [&page](const std::string& text, const LineList& named) {
    PageNote shown{text, {}, named.more};
    for (uint64_t counted : named.first) shown.lines.push_back(FileLineOfCounted(int64_t(counted)));
    page.notes.push_back(shown);
  };
  if (outcome.stopped) {
    LineList stop;
    stop.Add(outcome.stoppedAt);
    note("the import stopped at a bad line (--stop-on-error)", stop);
  }
  if (outcome.readOn.count > 0) {
    note(CountedNumber(outcome.readOn.count, "error question", "error questions") + " answered yes, read on",
         outcome.readOn);
  }
  for (const Warning& warning : outcome.warnings) {
    note("warning " + Quote(warning.text) + " " + CountedNumber(warning.lines.count, "time", "times"),
         warning.lines);
  }
  SetPageNotes(std::move(page));
}

ReportLines ReportLinesOf(const LineList& lines) { return {lines.count, lines.first, lines.more}; }

// What the import showed and the summary said, into the run's report.
void ReportRun(const ProgramLines& lines, const Outcome& outcome, const EntityCounts& made,
               const DialectReading& reading, RunReport* report) {
  report->dialect = reading.Ngc() ? "ngc" : "module";
  report->reading = reading.SummaryLines();
  report->linesKnown = true;
  report->lines = lines.file;
  report->importLines = lines.import;
  report->questions = ReportLinesOf(outcome.readOn);
  report->stopped = outcome.stopped;
  report->stoppedAt = outcome.stoppedAt;
  for (const Warning& warning : outcome.warnings) {
    report->warnings.push_back({warning.text, ReportLinesOf(warning.lines)});
  }
  report->entities = EntityTotal(made);
  report->zKnown = reading.DepthRange(&report->zMin, &report->zMax);
}

int Convert(const CommandLine& line, RunReport* report) {
  ProgramInput program;
  std::vector<Session> sessions;
  DialectReading reading;
  if (!Prepare(line, &program, &sessions, &reading, report)) return kExitFailed;

  HideTranscript(!line.transcript);
  if (!HostAttach()) return EndFailedRun(report, LastSessionError());
  Outcome outcome;
  EntityCounts made;
  BlockLabels labels = LabelBlocksFor(line, program);
  bool imported = Import(line, program, &reading, &outcome, &made);
  GiveBackLabels(labels);  // the settings as they were, whatever the import did
  if (!imported) return EndFailedRun(report, line.import + ": " + ConverterSessionError());
  std::string unread = WhyNothingRead(program, outcome, made);
  if (!unread.empty()) return EndFailedRun(report, "cannot read " + line.import + ": " + unread);
  if (AnyOutputShowsBlocks(line) && !NoteEntityBlocks(program, reading.Numbering(), &labels, &made)) {
    // Said even when quiet: the output holds less than it would.
    std::string note = "no memory for the block of each entity: " + OutputsText(line) +
                       " written without them";
    SayOnStandardError((line.import == "-" ? std::string("standard input") : line.import) + ": " + note);
    report->notes.push_back(note);
  }
  if (!line.flatLayers) PutProgramOnLayers();
  if (CurrentDrawingUnits() == DrawingUnits::kUnknown) SetDrawingUnits(DrawingUnits::kMillimetres);
  if (const Session* failed = RunSessions(sessions)) {
    return EndFailedRun(report, failed->name + ": " + LastSessionError());
  }
  std::string why;
  for (const std::string& out : OutputsOf(line)) {
    if (EndsWithNoCase(out == "-" ? line.formats[0] : out, ".html")) {
      TellPageOfRun(line, program, outcome, made);
    }
  }
  if (!SaveOutputs(line, &why)) return EndFailedRun(report, why);
  if (line.json) TakeDrawingFigures(line, report);
  HostDetach();
  // The settings of an import that stopped short are not kept.
  bool keepRegistry = line.saveRegistry && !line.registry.empty() && !outcome.stopped;
  if (keepRegistry && !SaveRegistryFile(line.registry, &why)) {
    Failed(report, "registry file " + line.registry + ": " + why);
    FlushTranscript();
    return kExitFailed;
  }
  FlushTranscript();
  ProgramLines lines = LinesRead(line, program, outcome);
  CloseProgram(&program);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
  SaySummary(line, lines, outcome, made, seconds, reading.SummaryLines());
  ReportRun(lines, outcome, made, reading, report);
  return outcome.stopped ? kExitStopped : kExitDone;
}

}  // namespace

int RunConverter(const CommandLine& line) {
  RunReport report;
  report.file = line.import;
  int status = Convert(line, &report);
  report.status = status;
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
  std::string text = line.json ? ReportText(report) : std::string();
  if (line.batchItem >= 0) {
    SayBatchFigures(report.entities, text);
  } else if (line.json) {
    SendReportText(line, text);
    if (!EndReports(line) && status == kExitDone) status = kExitFailed;
  }
  return status;
}
