// Parts of a saved DXF drawing that dxflib's own writer leaves short: the
// header's extents and linetype scale, an active viewport that shows the
// drawing, and objects that name their owners.
#pragma once

#include <dxflib/dl_dxf.h>

#include "host/drawing/drawing.h"

// $DWGCODEPAGE ANSI_1252, the code page of the drawing's texts, and
// $INSUNITS and $MEASUREMENT of the units where they are known, else those
// of the file the drawing was opened from, where it gave them; inside the
// header section.
void WriteHeaderTextsAndUnits(DL_WriterA& dw, DrawingUnits units, FileUnits file);
// $EXTMIN, $EXTMAX and a $LTSCALE at which the dashes show at the drawing's
// size; inside the header section.
void WriteHeaderExtents(DL_WriterA& dw, const DrawingExtents& box);
// The VPORT table: the active viewport centred on the extents, showing them
// whole.
void WriteViewport(DL_WriterA& dw, const DrawingExtents& box);
// dxflib's OBJECTS section, each object with the owner it belongs to.
void WriteOwnedObjects(DL_Dxf& dxf, DL_WriterA& dw);
