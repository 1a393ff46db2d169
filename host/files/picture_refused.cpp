// The Windows runner has no cairo: it draws no PNG, and `save` refuses the
// ending before it would come here.
#include "host/files/files.h"

bool SavePng(const std::string& path, const PictureOptions&, std::string* error, size_t*,
             PngLeftOut*) {
  std::string why;
  CanSaveAs(path, &why);
  if (error) *error = why;
  return false;
}

bool DrawsPng() { return false; }
