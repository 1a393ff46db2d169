// The import engine: reads an NC program block by block and appends its
// moves to the drawing as lines and arcs, with dots where the dot rules say
// and a line-number text where each block's move ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/entities.h"
#include "records/requests.h"

// The path of the program file: at most 255 characters and the NUL, as the
// file dialog's buffer. Filled by ISO and ISOM; kept from one command to the
// next.
constexpr size_t kIsoFileNameSize = kOpenFilePathBytes;
extern char isoFileName[kIsoFileNameSize];

// Makes `path` (a text within the `size` bytes at `path`) the program's
// path when it fits isoFileName whole. A longer one (or one not ended
// within `size`) is refused rather than cut, which would name another
// file: false, and isoFileName keeps the last path.
bool SetIsoFileName(const char* path, size_t size);

// The numbered messages are formatted here before they are shown.
constexpr size_t kMessageTextSize = 128;
extern char messageText[kMessageTextSize];

// The records every move and dot is built in. The current point (where the
// last drawn move ended) is lineTemplate.start, the target point that the
// block's X and Y words build is lineTemplate.end; both persist from block
// to block within a run.
extern LineEntity lineTemplate;
extern ArcEntity arcTemplate;
extern CircleEntity dotTemplate;

// Imports the program named by isoFileName into the drawing, under one undo
// mark, and ends the command. A file that can't be opened ends it at once,
// with no message and no undo mark. Returns what CmdEnd returned.
int32_t ImportIsoFile();

// Of the two circle intersections `found`, the index (0 or 1) of the centre
// of an arc by radius from `current` to `target`: the centre left of the
// chord for a counter-clockwise arc (G3), right of it for a clockwise one.
int ChooseArcCentre(Point current, Point target, const Point found[2],
                    bool counterClockwise);
