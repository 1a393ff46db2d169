// The picture's pixels written as a PNG file through libpng, with settings
// for a line drawing on white: large runs of one colour, which the zlib
// stream takes without the row filters' help.
#pragma once

#include <cairo/cairo.h>

#include "host/base/file.h"

// The RGB24 surface as an 8-bit RGB PNG with a white background, to the
// file. CAIRO_STATUS_WRITE_ERROR where the file failed (OutputFile keeps
// why), CAIRO_STATUS_NO_MEMORY where libpng failed.
cairo_status_t WritePng(cairo_surface_t* surface, OutputFile* file);
