// The settings records' storage: both values below the host's own registry
// key, read at the first event 12 and written when a dialog is confirmed.
// Each operation formats the key anew, then hands the host one request.
#pragma once

#include "records/settings.h"

// The key path of both values, formatted anew before each access. Empty
// when the host's own key path is too long for it: then the access is
// skipped and the live record stays as it is.
extern char settingsKey[kSettingsKeySize];

void FormatSettingsKey();
// Reads "Options" into importOptions, then "ExplOpt" into explodeOptions.
void LoadSettings();
// Stores all 563 bytes of importOptions as "Options".
void SaveImportOptions();
// Reads "Options" over importOptions again.
void ReloadImportOptions();
// Stores the 20 bytes of explodeOptions as "ExplOpt".
void SaveExplodeOptions();
