// The looks and layers of an opened DXF drawing, into the drawing: layers
// are numbered as they come (a name that is a number keeps it) and keep
// their names, colours and frozen state; each entity's colour and linetype
// is resolved through its layer where it takes them by layer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/files/dxf_blocks.h"
#include "host/files/dxf_reader.h"

// Names the file's layers in the drawing and appends the shapes, each on
// its layer in its resolved colour and line style; the drawing's current
// settings stay as they were. A shape with a number that is none or
// infinite is left out and counted in *skipped.
void AppendShapes(const DrawingReader& reader, const std::vector<Shape>& shapes,
                  std::map<std::string, int>* skipped);
