// The block of the NC program that each entity of an import came from: the
// line of the user's file (counted from 1) and that line's text. The
// converter notes it after its import; entities it can't place (those of a
// session, of a DXF drawing opened, or made after the import) have none.
//
// It is kept small for the largest drawings: a line number a entity (4
// bytes) and the start of each line of the program (8 bytes); the text of
// a line is read from the program when it is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Reads `length` bytes of the program from `offset` into *bytes; false
// when they can't be read.
typedef std::function<bool(uint64_t offset, size_t length, std::string* bytes)> ProgramReader;

struct EntitySources {
  uint32_t firstId = 1;                // the entity that lineOfEntity[0] is of
  std::vector<uint32_t> lineOfEntity;  // its file line, from 1; 0: none known
  // Where each line of the file starts, and after the last one the end
  // of what the import reads: line n (from 1) is lineStarts[n - 1] up to
  // lineStarts[n], its line end included.
  std::vector<uint64_t> lineStarts;
  // The import's line counter at the end of each file line: the number its
  // messages give a line.
  std::vector<int32_t> counterAtLine;
  ProgramReader read;
};

// An entity the converter appended after the import beside one of the
// import's own, of that one's block: the NGC reading's path through an
// arc's turning points, its holes. Noted as it is appended, applied by the
// one that places the blocks.
void NoteSameBlock(uint32_t id, uint32_t sameAs);
// The pairs noted since the last call (id, sameAs), taken away.
std::vector<std::pair<uint32_t, uint32_t>> TakeSameBlocks();

// Replaces what is known (ResetDrawing forgets it, and the pairs noted).
void SetEntitySources(EntitySources sources);
void ClearEntitySources();
// Whether some entity has a known block.
bool HaveEntitySources();

// The file line (from 1) of the block entity `id` came from; 0 when none
// is known.
uint32_t EntityLine(uint32_t id);
// The first file line (from 1) that the import numbers `counted` in its
// messages; 0 when none does.
uint32_t FileLineOfCounted(int64_t counted);
// The lines of the program that the import read; 0 when none is known.
uint32_t ProgramLineCount();
// The text of line `line` (from 1) without its line end; empty for a line
// out of range or one that can't be read.
std::string ProgramLineText(uint32_t line);
// The text of lines `first` to `last` (from 1, both included) as one
// piece, their line ends kept, read in one go: for a saver that shows
// every block. Empty when it can't be read.
std::string ProgramLinesText(uint32_t first, uint32_t last);
// Where line `line` starts within ProgramLinesText(1, count).
uint64_t ProgramLineStart(uint32_t line);
