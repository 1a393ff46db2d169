// The words of the converter's summaries (counts, entities, outputs), and
// what its two conversions share before and after a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/drawing/drawing.h"
#include "host/session/json_report.h"
#include "host/session/options.h"
#include "host/session/runner.h"

uint64_t EntityTotal(const EntityCounts& c);
// "51 entities (20 lines, 4 arcs, ...)", or "nothing drawn".
std::string EntitiesText(const EntityCounts& c);
// "drill.png", "OUT/drill.png, OUT/drill.dxf", "standard output".
std::string OutputsText(const CommandLine& line);
// Each output's folder is there and the output no folder; false with the
// reason ("cannot write P: REASON").
bool OutputsWritable(const CommandLine& line, std::string* why);
// Every output in turn; the first that fails ends the run.
bool SaveOutputs(const CommandLine& line, std::string* why);

// The error of a session the converter runs itself, without the session
// line that `error: line N: ` names: that session is no file of the user's.
std::string ConverterSessionError();

// What both conversions check and take before the module is attached:
// the sessions read, the outputs' folders there, the registry file loaded,
// the explode options stored. False, said and reported, when one fails.
bool PrepareRunFiles(const CommandLine& line, std::vector<Session>* sessions, RunReport* report);

// A failure of the run: said on standard error and kept in its report.
// Always false.
bool Failed(RunReport* report, const std::string& message);
// Ends a run that failed after the module was attached: says why, ends the
// transcript with it, detaches the module, writes nothing; kExitFailed.
int EndFailedRun(RunReport* report, const std::string& message);
