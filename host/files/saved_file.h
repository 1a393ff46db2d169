// A drawing's file written whole, as every format saves it.
#pragma once

#include <string>

#include "host/base/file.h"

// Writes the file through `fill`, replacing it only once it is complete;
// false with `cannot write PATH: REASON`.
inline bool SaveWholeFile(const std::string& path, const FileFiller& fill, std::string* error) {
  std::string reason;
  if (WriteWholeFile(path, fill, &reason)) return true;
  if (error) *error = CannotWrite(path, reason);
  return false;
}
