// The import and explode settings that the converter's options give.
#pragma once

#include <string>

#include "host/registry/registry.h"
#include "host/session/options.h"
#include "records/settings.h"

// The options given over what the registry holds, stored whole, as ISOOPT
// stores the record when its dialog is confirmed; nothing is stored when
// none is given. False, with the reason, when the rules file can't be read
// or holds no import settings.
bool StoreImportSettings(const CommandLine::Settings& given, std::string* why);

// The explode options given over what the registry holds, stored whole, as
// EXPLOPT stores the record when its dialog is confirmed; nothing is stored
// when none is given.
void StoreExplodeSettings(const CommandLine::Explode& given);

// The import settings as the module will read them: the stored record
// over the defaults.
ImportOptions StoredImportSettings();

// Line numbers lent to one import: where the stored settings have them
// off, turns them on and gives what was stored in *stored, for
// RestoreImportSettings after the import; false, nothing changed, where
// they are on.
bool LendLineNumbers(RegistryValue* stored);
void RestoreImportSettings(const RegistryValue& stored);
