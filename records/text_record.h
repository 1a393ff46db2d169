// The module's one text record buffer, filled anew by the import's
// line-number texts and by the NCPOINT label.
#pragma once

#include "records/entities.h"

extern TextEntity textRecord;
