// What a file given to the converter is, by its first bytes, where it is
// plainly no NC program: a drawing or a known binary format.
#pragma once

#include <string>

// "a DXF drawing", "a PNG picture", ...; empty for anything else, and for
// what is no regular file (a pipe's bytes are the program's, read once).
std::string KnownOtherKind(const std::string& path);
