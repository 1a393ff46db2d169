// `save`: the format by the file's ending; .txt holds the lines of `dump`.
#include <cstdio>
#include <string>

#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/files/files.h"

namespace {

const char kUnknownEnding[] = "unknown file type (use .txt, .dxf, .svg or .png): ";
const char kCannotWrite[] = "cannot write ";

bool SaveText(const std::string& path, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = kCannotWrite + path;
    return false;
  }
  ForEachDumpLine([file](const std::string& line) {
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
  });
  bool ok = std::ferror(file) == 0;
  ok = std::fclose(file) == 0 && ok;
  if (!ok && error) *error = kCannotWrite + path;
  return ok;
}

}  // namespace

bool CanSaveAs(const std::string& path, std::string* why) {
  bool picture = EndsWithNoCase(path, ".svg") || EndsWithNoCase(path, ".png");
  if (picture && !PicturesSupported()) {
    *why = "this runner saves .txt and .dxf, not .svg or .png";
    return false;
  }
  if (picture || EndsWithNoCase(path, ".txt") || EndsWithNoCase(path, ".dxf")) return true;
  *why = "unknown file type (use .txt, .dxf, .svg or .png)";
  return false;
}

bool SaveDrawing(const std::string& path, std::string* error) {
  if (EndsWithNoCase(path, ".txt")) return SaveText(path, error);
  if (EndsWithNoCase(path, ".dxf")) return SaveDxf(path, error);
  if (EndsWithNoCase(path, ".svg")) return SaveSvg(path, error);
  if (EndsWithNoCase(path, ".png")) return SavePng(path, error);
  if (error) *error = kUnknownEnding + path;
  return false;
}
