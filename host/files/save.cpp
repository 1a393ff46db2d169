// `save`: the format by the file's ending, from one table; .txt holds the
// lines of `dump`.
#include <exception>
#include <string>

#include "host/base/failure.h"
#include "host/base/file.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/files/files.h"
#include "host/files/page.h"
#include "host/files/parts_in_order.h"
#include "host/files/saved_file.h"

namespace {

const char kUnknownEnding[] = "unknown file type (use .txt, .dxf, .svg, .png or .html)";
const char kNotSupported[] = " is not supported by this runner";

typedef bool (*Saver)(const std::string& path, const PictureOptions& pictures, std::string* error);

bool SaveText(const std::string& path, const PictureOptions&, std::string* error) {
  FileFiller fill = [](OutputFile* file, std::string*) {
    size_t records = DrawingIndex().size();
    WritePartsInOrder(
        (records + kRecordsAPart - 1) / kRecordsAPart,
        [](size_t k, std::string* text) {
          AppendDumpLines(k * kRecordsAPart, (k + 1) * kRecordsAPart, text);
        },
        [file](const std::string& text) { return file->Write(text); });
    return true;
  };
  return SaveWholeFile(path, fill, error);
}

// Pictures leave out what can't be drawn, a DXF what can't be written (a
// number that is none or infinite), and say how much.
const char kCantBeDrawn[] = "that can't be drawn";
const char kCantBeWritten[] = "that can't be written";

void SayLeftOut(const std::string& path, size_t skipped, const char* why = kCantBeDrawn) {
  if (skipped == 0) return;
  Say(path + ": left out " + std::to_string(skipped) +
      (skipped == 1 ? " entity " : " entities ") + why);
}

bool SaveDxfFile(const std::string& path, const PictureOptions&, std::string* error) {
  size_t damaged = 0;
  if (!SaveDxf(path, error, &damaged)) return false;
  SayLeftOut(path, damaged, kCantBeWritten);
  return true;
}

bool SaveSvgPicture(const std::string& path, const PictureOptions& pictures, std::string* error) {
  size_t skipped = 0;
  if (!SaveSvg(path, pictures, error, &skipped)) return false;
  SayLeftOut(path, skipped);
  return true;
}

bool SavePngPicture(const std::string& path, const PictureOptions& pictures, std::string* error) {
  size_t skipped = 0;
  if (!SavePng(path, pictures, error, &skipped)) return false;
  SayLeftOut(path, skipped);
  return true;
}

bool SavePageFile(const std::string& path, const PictureOptions& pictures, std::string* error) {
  size_t skipped = 0;
  if (!SavePage(path, pictures, error, &skipped)) return false;
  SayLeftOut(path, skipped);
  return true;
}

struct SaveFormat {
  const char* ending;
  Saver save;
  bool (*runnerHas)();  // what the format needs of the runner; null: nothing
};

const SaveFormat kSaveFormats[] = {
    {".txt", SaveText, nullptr},
    {".dxf", SaveDxfFile, nullptr},
    {".svg", SaveSvgPicture, nullptr},
    {".png", SavePngPicture, DrawsPng},
    {".html", SavePageFile, nullptr},
};

const SaveFormat* FormatOf(const std::string& path) {
  for (const SaveFormat& format : kSaveFormats) {
    if (EndsWithNoCase(path, format.ending)) return &format;
  }
  return nullptr;
}

// Why `save` refuses the path (the file's name after an unknown ending),
// or nothing when it writes it.
std::string Refusal(const std::string& path, const SaveFormat* format, bool named) {
  if (!format) return named ? kUnknownEnding + (": " + path) : kUnknownEnding;
  if (format->runnerHas && !format->runnerHas()) {
    return "saving " + std::string(format->ending) + kNotSupported;
  }
  return std::string();
}

}  // namespace

bool CanSaveAs(const std::string& path, std::string* why) {
  *why = Refusal(path, FormatOf(path), false);
  return why->empty();
}

bool SaveDrawing(const std::string& path, const PictureOptions& pictures, std::string* error) {
  return SaveDrawingAs(path, path, pictures, error);
}

bool SaveDrawingAs(const std::string& path, const std::string& ending,
                   const PictureOptions& pictures, std::string* error) {
  const SaveFormat* format = FormatOf(ending);
  std::string refusal = Refusal(ending, format, true);
  if (!refusal.empty()) {
    if (error) *error = refusal;
    return false;
  }
  // What fails outside the file's own writing (no memory for the picture's
  // frame or the note) fails the save the same way.
  try {
    return format->save(path, pictures, error);
  } catch (const std::exception& failure) {
    if (error) *error = CannotWrite(path, ReasonOf(failure));
    return false;
  }
}
