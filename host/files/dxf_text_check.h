// A DXF file's text checked line by line before dxflib reads it, in one
// pass over its bytes.
#pragma once

#include <cstdint>
#include <string>

// What `open` says of a file it can't take, after the file's name (the
// first before it).
extern const char kDxfCannotRead[];  // "cannot read "
extern const char kDxfNoDrawing[];   // " holds no DXF drawing"
extern const char kDxfDamaged[];     // " is a damaged DXF file"

// The largest DXF file read. What `open` holds of a file while it reads it
// takes more memory than the file's bytes, so a larger one could never fit
// the host's address space: it is refused before dxflib reads it, and an
// endless input is read no further.
constexpr uint64_t kMaxDxfBytes = uint64_t(4) << 30;

// A DXF file is pairs of lines: a group code, then its value. dxflib reads
// a line that is no number as some code, and a bad number as 0 (inf, nan
// and hex among them); up to the EOF group every code line must be an
// integer and every value of a real or integer code a number of its kind as
// dxflib reads it, and the file must hold a group, not end inside one, and
// end its groups with EOF. A file of sections without the EOF group is cut
// short; one of no section and no EOF holds no drawing; one of the EOF
// group alone holds an empty one.
//
// dxflib also reads the file to its very end (past the EOF group), in lines
// of at most 1023 bytes with the line feed, and takes a NUL byte as the end
// of its line. It sizes arrays by the vertex count of an LWPOLYLINE (group
// 90), a SPLINE's knot, control and fit point counts (72, 73, 74) and a
// LEADER's vertex count (76); it frees the array of the last such count
// before it allocates the next, keeps the freed pointer when that
// allocation fails and frees it again later. So every line of the file must
// be one dxflib reads as the host does: no longer than 1022 characters (a
// CR included; no value is longer) and free of NUL bytes; and every such
// count at most 65535, the most nodes a polyline of the drawing has, a
// knot count at most twice that.
//
// False with the message for the file, the line at fault named: a fault of
// the groups before one of the lines.
bool CheckDxfText(const std::string& path, std::string* problem);
