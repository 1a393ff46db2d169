// Which block of the program each entity of the converter's import came
// from (host/drawing/sources.h), found from the drawing the import made
// and the program's own lines, never from what the import said.
#pragma once

#include <string>

#include "host/drawing/drawing.h"
#include "host/registry/registry.h"
#include "host/session/options.h"
#include "host/session/program_input.h"

// Whether the output `out` shows the block of each entity, by its ending:
// the entities' blocks are noted only then.
bool OutputShowsBlocks(const std::string& out);

// Line numbers lent to the import so that its blocks can be found, where
// the settings have them off: dropped from the drawing after it.
struct BlockLabels {
  bool lent = false;
  RegistryValue stored;  // the import settings as they were
};
// Before the import: lends line numbers where the output shows the blocks
// and nothing else sees the import's texts (no session runs after it, no
// transcript is printed).
BlockLabels LabelBlocksFor(const CommandLine& line);

// Notes the block of each entity the import appended, from the line-number
// texts it put after each block's move: their numbers are the import's
// line counter, which the program's lines give back as file lines.
// Entities with no labelled block after them keep none. Line numbers lent
// are dropped from the drawing, which is then as the settings make it,
// ids and all; *made counts what stays. Reads the program held open from
// its start.
void NoteEntityBlocks(const ProgramInput& program, BlockLabels* labels, EntityCounts* made);
