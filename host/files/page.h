// The page: the drawing as one HTML file that a browser opens from disk and
// shows with no network and no other file, to pan, zoom, hide kinds or
// layers of entities and see the block of the program each came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/files/files.h"

// What the run that made the drawing has to say beside it: its summary,
// and each warning or question with the lines it names, as file lines of
// the program (0 for a line that can't be placed).
struct PageNote {
  std::string text;
  std::vector<uint32_t> lines;
  bool more = false;  // it named more lines than these
};
struct PageNotes {
  std::string summary;
  std::vector<PageNote> notes;
};
// Kept for the next page saved (a page saved without them has none).
void SetPageNotes(PageNotes notes);
const PageNotes& CurrentPageNotes();

// The page of the drawing, handed to `sink` in pieces; false when the sink
// failed. Entities that can't be drawn are left out and counted in *skipped.
bool WritePage(const PictureOptions& options, const std::string& path,
               const std::function<bool(const std::string&)>& sink, size_t* skipped);
bool SavePage(const std::string& path, const PictureOptions& options, std::string* error,
              size_t* skipped = nullptr);

// ---- What the page is made of (page_data.cpp) ------------------------------

// The drawing packed for the page's script: one byte of kind and one of
// colour an entity, its numbers as 32-bit floats, its file line as a
// difference to the last one's; the texts as they are. Each packed array
// is given in base64.
struct PackedDrawing {
  std::string kinds, colors, layers, numbers, lines;  // base64
  std::vector<std::string> texts;      // of the text entities, in order
  std::vector<std::string> layerNames;  // by the index `layers` holds
  std::vector<uint8_t> colorsUsed;
  uint32_t entities = 0;
  size_t skipped = 0;
};
PackedDrawing PackDrawing();
