// Which block of the program each entity of the converter's import came
// from (host/drawing/sources.h), found from the drawing the import made
// and the program's own lines, never from what the import said.
#pragma once

#include <string>

#include "host/session/program_input.h"

// Whether the output `out` shows the block of each entity, by its ending:
// the entities' blocks are noted only then.
bool OutputShowsBlocks(const std::string& out);

// Notes the block of each entity the import appended, from the line-number
// texts it put after each block's move: their numbers are the import's
// line counter, which the program's lines give back as file lines.
// Entities with no labelled block after them keep none. Reads the program
// held open from its start; what it notes reads the program's lines from
// there as long as it is held open.
void NoteEntityBlocks(const ProgramInput& program);
