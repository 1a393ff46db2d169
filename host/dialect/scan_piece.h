// The scan of a program's lines, shared by the scan of the whole file in
// order and by the scan of its pieces on threads of their own. A piece is
// read without the lines before it: the plane and the motion it starts in
// are unknown until it sets them itself, and what depends on them is kept
// for each state it may start in, to be settled when the pieces are put
// together in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dialect/scan.h"

// The plane and the motion of a piece before it sets them.
constexpr int kUnknownPlane = 0;
constexpr int kUnknownMotion = -1;

// The modal state the scan needs, and the lines the tape format is told by.
struct ScanState {
  int plane = 170;  // G17, G18, G19 times ten, or kUnknownPlane
  int motion = 0;   // a motion's G code times ten, or kUnknownMotion
  // The first two lines with anything but blanks on them: how many were
  // seen, whether each starts with '%', and whether each starts with a
  // program number ('O' and digits, or ':').
  uint8_t starts = 0;
  bool percentStart[2] = {};
  bool numberStart[2] = {};
};

// The state a piece starts in.
inline ScanState UnknownEntry() {
  ScanState state;
  state.plane = kUnknownPlane;
  state.motion = kUnknownMotion;
  return state;
}

// What a piece finds that depends on the state it starts in: axis moves
// from its start up to where it has set the plane and the motion itself,
// so that they stand before anything of the same kind the piece settled.
// Until then the piece is first in neither set, then in one of them: it
// sets the motion first (arcs whose plane is unknown), or the plane first
// (moves whose motion is unknown), or both on one line.
struct EntryDependent {
  // Neither set: arcs out of the plane of G17 where the piece starts in an
  // arc in the plane of G18 or G19.
  FirstLines unsetArcs;
  // An arc, the plane not set: arcs out of the plane of G17 where the
  // piece starts in the plane of G18 or G19.
  FirstLines unsetPlaneArcs;
  // The plane set to G18 or G19, the motion not: arcs where the piece
  // starts in an arc; and their planes, as ProgramScan::planes.
  FirstLines unsetMotionArcs;
  std::string unsetMotionPlanes;
  // The motion not set: drilling blocks where the piece starts in a
  // drilling cycle.
  FirstLines cycles, cycleLetters;
};

struct PieceScan {
  ProgramScan found;  // line numbers from 1 at the piece's start
  EntryDependent entry;
  ScanState exit;       // as the piece leaves it (unknown where never set)
  uint64_t lines = 0;   // the lines read
  uint64_t fileLines = 0, importLines = 0;  // as ProgramScan's
  bool ended = false;   // a Ctrl-Z ended the file in the piece
};

// Adds `item` to a list "A and B" where it isn't in it yet.
void AddOnce(std::string* list, const std::string& item);

// One line (without its line feed and CR), numbered `line`. `entry` may
// be null where the state is never unknown.
void ScanLine(const char* at, const char* end, uint64_t line, ScanState* state,
              ProgramScan* scan, EntryDependent* entry);

// The scan of the whole file in order, on the calling thread: the
// reference the pieces' scan must equal.
bool ScanProgramInOrder(int fd, ProgramScan* scan);

// The scan in pieces split after the first line feed at or after each of
// `splits` (offsets in the file, rising), read with positioned reads on up
// to `threads` threads. False (and *scan as it was) where the pieces can't
// be read as such, after which the caller scans in order.
bool ScanProgramInPieces(int fd, const std::vector<uint64_t>& splits, unsigned threads,
                         ProgramScan* scan);

// Puts the pieces' scans together, in order, into *scan.
void MergePieces(const std::vector<PieceScan>& pieces, ProgramScan* scan);
