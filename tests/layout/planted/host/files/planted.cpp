// A part that reaches beside it: files may read the drawing, not dialogs.
#include "host/drawing/drawing.h"
#include "host/dialogs/dialogs.h"
