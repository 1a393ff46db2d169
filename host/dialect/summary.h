// The summary's lines about the reading: the first says which reading was
// used and why, the others name each construct that changed the drawing,
// with counts and first lines.
#pragma once

#include <string>
#include <vector>

#include "host/dialect/dialect.h"
#include "host/dialect/scan.h"
#include "host/dialect/translate.h"

struct ReadingFacts {
  Dialect asked;
  bool ngc;
  const ReadingSettings& settings;
  const ProgramScan& scan;
  const Translation* translation;  // the NGC reading's; null for the module's
};

std::vector<std::string> ReadingSummary(const ReadingFacts& facts);
