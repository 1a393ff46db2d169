// The Windows runner has no cairo: it refuses .svg and .png.
#include "host/files/files.h"

namespace {

const char kNotSupported[] = " is not supported by this runner";

bool Refuse(const std::string& what, std::string* error) {
  if (error) *error = what + kNotSupported;
  return false;
}

}  // namespace

bool SaveSvg(const std::string&, std::string* error, size_t*) {
  return Refuse("saving .svg", error);
}

bool SavePng(const std::string&, std::string* error, size_t*) {
  return Refuse("saving .png", error);
}

bool PicturesSupported() { return false; }
