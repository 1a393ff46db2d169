// The Windows runner has no cairo: it refuses .svg and .png. DXF drawings
// go through dxflib where the build has it (XP_HOST_DXF, the same code as on
// Linux); a runner built without it refuses them too.
#include "host/drawing.h"
#include "host/drawing_files.h"

namespace {

const char kNotSupported[] = " is not supported by this runner";

bool Refuse(const std::string& what, std::string* error) {
  if (error) *error = what + kNotSupported;
  return false;
}

}  // namespace

bool SaveSvg(const std::string&, std::string* error) {
  return Refuse("saving .svg", error);
}

bool SavePng(const std::string&, std::string* error) {
  return Refuse("saving .png", error);
}

#if !defined(XP_HOST_DXF)
bool SaveDxf(const std::string&, std::string* error) {
  return Refuse("saving .dxf", error);
}

bool OpenDxf(const std::string&, std::string* error) {
  return Refuse("open", error);
}
#endif
