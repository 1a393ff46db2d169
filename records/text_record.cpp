/*
 * Defines the shared text buffer, zero-filled at load, so its text starts out empty.
 */
#include "records/text_record.h"

TextEntity textRecord = {};
