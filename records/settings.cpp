/*
 * Gives both settings records their defaults by constant initialisation, before any module code
 * runs.
 */
#include "records/settings.h"

ImportOptions importOptions = kDefaultImportOptions;
ExplodeOptions explodeOptions = kDefaultExplodeOptions;
