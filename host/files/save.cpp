// `save`: the format by the file's ending; .txt holds the lines of `dump`.
#include <string>

#include "host/base/file.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/drawing/drawing.h"
#include "host/files/files.h"

namespace {

const char kUnknownEnding[] = "unknown file type (use .txt, .dxf, .svg or .png): ";

bool SaveText(const std::string& path, std::string* error) {
  FileFiller fill = [](OutputFile* file, std::string*) {
    ForEachDumpLine([file](const std::string& line) {
      file->Write(line);
      file->Write("\n", 1);
    });
    return true;
  };
  std::string reason;
  if (WriteWholeFile(path, fill, &reason)) return true;
  if (error) *error = CannotWrite(path, reason);
  return false;
}

// Pictures leave out what can't be drawn, and say how much.
bool SavePicture(bool (*save)(const std::string&, std::string*, size_t*),
                 const std::string& path, std::string* error) {
  size_t skipped = 0;
  if (!save(path, error, &skipped)) return false;
  if (skipped > 0) {
    Say(path + ": left out " + std::to_string(skipped) +
        (skipped == 1 ? " entity" : " entities") + " that can't be drawn");
  }
  return true;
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
  if (EndsWithNoCase(path, ".svg")) return SavePicture(SaveSvg, path, error);
  if (EndsWithNoCase(path, ".png")) return SavePicture(SavePng, path, error);
  if (error) *error = kUnknownEnding + path;
  return false;
}
