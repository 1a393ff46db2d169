// What dxflib reads of a DXF file, checked before it reads it.
#pragma once

#include <string>

// dxflib reads a file to its very end (past the EOF group, which the
// host's own check of the groups stops at), in lines of at most 1023 bytes
// with the line feed, and takes a NUL byte as the end of its line. It sizes
// arrays by the vertex count of an LWPOLYLINE (group 90), a SPLINE's knot,
// control and fit point counts (72, 73, 74) and a LEADER's vertex count
// (76); it frees the array of the last such count before it allocates the
// next, keeps the freed pointer when that allocation fails and frees it
// again later. So every line of the file must be one dxflib reads as the
// host does: no longer than 1022 characters (a CR included) and free of NUL
// bytes; and every such count at most 65535, the most nodes a polyline of
// the drawing has. Else the file is refused as damaged, with the line at
// fault: false with that message.
bool CheckDxfLines(const std::string& path, std::string* problem);
