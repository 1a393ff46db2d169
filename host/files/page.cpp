// The page: the frame of page.html with its style, the drawing packed as
// JSON, the program's text and the script, all in one file. Texts of the
// drawing and of the program are 8-bit (Latin-1) and become UTF-8; the
// host's own texts are UTF-8 already. Nothing in it names another file.
#include "host/files/page.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/base/file.h"
#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/drawing/sources.h"
#include "host/files/colors.h"
#include "host/files/page_assets.h"
#include "host/files/picture.h"
#include "host/files/saved_file.h"

namespace {

PageNotes& Notes() {
  static PageNotes notes;
  return notes;
}

// Appends `text` as the inside of a JSON string that stands in a <script>
// element: '<' is escaped so that no "</script" ends it early, control
// characters by their code. Bytes from 0x80 are Latin-1 characters unless
// the text is UTF-8 already.
void AppendJsonText(std::string* out, const std::string& text, bool utf8) {
  for (unsigned char c : text) {
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      case '<': *out += "\\u003c"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char code[8];
          snprintf(code, sizeof code, "\\u%04x", c);
          *out += code;
        } else if (c < 0x80 || utf8) {
          out->push_back(static_cast<char>(c));
        } else {
          out->push_back(static_cast<char>(0xC0 | (c >> 6)));
          out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
  }
}

std::string Json(const std::string& text, bool utf8 = true) {
  std::string out = "\"";
  AppendJsonText(&out, text, utf8);
  return out + "\"";
}

std::string Number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string Hex(Rgb c) {
  char text[8];
  snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string NotesJson(const PageNotes& notes) {
  std::string out = "\"summary\":" + Json(notes.summary) + ",\"notes\":[";
  for (size_t i = 0; i < notes.notes.size(); ++i) {
    const PageNote& note = notes.notes[i];
    out += (i ? ",{" : "{") + std::string("\"text\":") + Json(note.text) + ",\"lines\":[";
    for (size_t l = 0; l < note.lines.size(); ++l) {
      out += (l ? "," : "") + std::to_string(note.lines[l]);
    }
    out += std::string("],\"more\":") + (note.more ? "true}" : "false}");
  }
  return out + "]";
}

// The drawing's description and its packed arrays, as one JSON object.
std::string DrawingJson(const PackedDrawing& packed, const PictureFrame& frame,
                        const std::string& title) {
  DrawingExtents box = ExtentsOfDrawing();
  std::string out = "{\"title\":" + Json(title) + ",\"caption\":" + Json(frame.caption) +
                    ",\"units\":" + Json(UnitsWord(CurrentDrawingUnits())) + ",\"extents\":";
  out += box.Empty() ? "null" : "[" + Number(box.x0) + "," + Number(box.y0) + "," +
                                    Number(box.x1) + "," + Number(box.y1) + "]";
  out += ",\"count\":" + std::to_string(packed.entities) +
         ",\"skipped\":" + std::to_string(packed.skipped) +
         ",\"blocks\":" + (HaveEntitySources() ? "true" : "false") + ",\"palette\":{";
  for (size_t i = 0; i < packed.colorsUsed.size(); ++i) {
    uint8_t color = packed.colorsUsed[i];
    out += (i ? ",\"" : "\"") + std::to_string(color) + "\":\"" + Hex(PaperColor(color)) + "\"";
  }
  out += "},\"layerNames\":[";
  for (size_t i = 0; i < packed.layerNames.size(); ++i) {
    out += (i ? "," : "") + Json(packed.layerNames[i], false);
  }
  out += "],\"kinds\":\"" + packed.kinds + "\",\"colors\":\"" + packed.colors +
         "\",\"layers\":\"" + packed.layers + "\",\"numbers\":\"" + packed.numbers +
         "\",\"lines\":\"" + packed.lines + "\",\"texts\":\"";
  // One string, a line feed after each text but the last: the script
  // keeps one string rather than one for each of a million line numbers.
  for (size_t i = 0; i < packed.texts.size(); ++i) {
    if (i) out += "\\n";
    std::string text = packed.texts[i];
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    AppendJsonText(&out, text, false);
  }
  return out + "\"," + NotesJson(CurrentPageNotes()) + "}";
}

// The program's lines as one JSON string, their line ends kept; empty
// where the drawing came from no program.
std::string ProgramJson() {
  uint32_t count = ProgramLineCount();
  std::string text = count > 0 ? ProgramLinesText(1, count) : std::string();
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  out.push_back('"');
  AppendJsonText(&out, text, false);
  out.push_back('"');
  return out;
}

// page.html with each "<!--NAME-->" of `places` replaced, in the order
// they stand in it, by what the function gives.
bool FillFrame(const std::vector<std::pair<const char*, std::function<std::string()>>>& places,
               const std::function<bool(const std::string&)>& sink) {
  const char* at = kPageHtml;
  for (const auto& place : places) {
    std::string mark = std::string("<!--") + place.first + "-->";
    const char* found = std::strstr(at, mark.c_str());
    if (!found) return false;
    if (!sink(std::string(at, found)) || !sink(place.second())) return false;
    at = found + mark.size();
  }
  return sink(at);
}

}  // namespace

void SetPageNotes(PageNotes notes) { Notes() = std::move(notes); }

const PageNotes& CurrentPageNotes() { return Notes(); }

bool WritePage(const PictureOptions& options, const std::string& path,
               const std::function<bool(const std::string&)>& sink, size_t* skipped) {
  PictureFrame frame = FramePicture(path, options);
  std::string title = options.title.empty() ? BaseName(path) : options.title;
  PackedDrawing packed = PackDrawing();
  if (skipped) *skipped = packed.skipped;
  std::string escapedTitle;
  for (char c : title) {
    escapedTitle += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
  }
  return FillFrame({{"title", [&] { return escapedTitle; }},
                    {"style", [] { return std::string(kPageStyle); }},
                    {"drawing", [&] { return DrawingJson(packed, frame, title); }},
                    {"program", [] { return ProgramJson(); }},
                    {"script", [] { return std::string(kPageScript); }}},
                   sink);
}

bool SavePage(const std::string& path, const PictureOptions& options, std::string* error,
              size_t* skipped) {
  FileFiller fill = [&](OutputFile* file, std::string*) {
    return WritePage(options, path, [file](const std::string& text) { return file->Write(text); },
                     skipped);
  };
  return SaveWholeFile(path, fill, error);
}
