// The Windows runner has no DXF library and no cairo: it saves .txt only
// and opens no drawings.
#include "host/drawing.h"
#include "host/drawing_files.h"

namespace {

const char kNotSupported[] = " is not supported by this runner";

bool Refuse(const std::string& what, std::string* error) {
  if (error) *error = what + kNotSupported;
  return false;
}

}  // namespace

bool SaveDxf(const std::string&, std::string* error) {
  return Refuse("saving .dxf", error);
}

bool SaveSvg(const std::string&, std::string* error) {
  return Refuse("saving .svg", error);
}

bool SavePng(const std::string&, std::string* error) {
  return Refuse("saving .png", error);
}

bool OpenDxf(const std::string&, std::string* error) {
  return Refuse("open", error);
}
