// Which block of the program each entity of the converter's import came
// from (host/drawing/sources.h), found from the drawing the import made
// and the program's own lines, never from what the import said.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dialect/module_counter.h"
#include "host/drawing/drawing.h"
#include "host/registry/registry.h"
#include "host/session/options.h"
#include "host/session/program_input.h"

// Whether the output `out` shows the block of each entity, by its ending:
// the entities' blocks are noted only then.
bool OutputShowsBlocks(const std::string& out);
// Whether any output of the run does.
bool AnyOutputShowsBlocks(const CommandLine& line);

// Line numbers lent to the import so that its blocks can be found, where
// the settings have them off: dropped from the drawing after it.
class BlockScanAhead;
struct BlockLabels {
  bool lent = false;
  RegistryValue stored;  // the import settings as they were
  std::shared_ptr<BlockScanAhead> ahead;  // the program's lines, scanned meanwhile
};
// Before the import: lends line numbers where the output shows the blocks
// and nothing else sees the import's texts (no session runs after it, no
// transcript is printed); where it shows them, starts scanning `program`'s
// lines beside the import.
BlockLabels LabelBlocksFor(const CommandLine& line, const ProgramInput& program);
// Right after the import, which has read its settings by then: stores
// them as they were before line numbers were lent, so that no failure
// after it leaves them changed (on Windows they are the user's registry).
void GiveBackLabels(const BlockLabels& labels);

// Notes the block of each entity the import appended, from the line-number
// texts it put after each block's move: their numbers are the import's
// line counter, which the program's lines give back as file lines.
// Entities with no labelled block after them keep none. Line numbers lent
// are dropped from the drawing, which is then as the settings make it,
// ids and all; *made counts what stays. Reads the program held open from
// its start. `importLines`: the lines the import read in place of the
// program's, as it numbered them; null when it read the program itself.
// False when there was no memory for the blocks: the outputs are written
// without them.
bool NoteEntityBlocks(const ProgramInput& program, const std::vector<CountedLine>* importLines,
                      BlockLabels* labels, EntityCounts* made);
