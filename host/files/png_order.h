// What the bands of the PNG draw (picture_cairo.cpp), gathered in one walk
// of the drawing, not one a band: of each band the shapes of each look and
// the texts of each colour that reach its rows, in the order of the
// records, so that a band draws only its own. The shapes are gathered
// before the bands start, the texts while they stroke the shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/drawing/visit.h"
#include "host/files/picture.h"
#include "host/files/picture_labels.h"
#include "host/files/png_view.h"

// What a stroke looks like: its colour, and whether it is dashed.
struct StrokeLook {
  uint8_t color;
  bool dashed;
  bool operator==(const StrokeLook& other) const {
    return color == other.color && dashed == other.dashed;
  }
};

inline StrokeLook LookOf(const EntityHeader* r) {
  return StrokeLook{r->color, r->lineStyle == kLineStyleDashed};
}

// The box in pixels that the record may draw in.
PixelBox BoxOf(const EntityHeader* record, uint32_t readable, const PictureView& view);

inline bool ReachesRows(const PixelBox& box, int top, int bottom) {
  return box.bottom >= top && box.top < bottom;
}

// A shape or text a band draws: its record, and for a text the call it is
// shown in (TextCalls) and what it shows for the texts of its point.
struct Listed {
  const EntityHeader* record;
  uint32_t readable;
  uint32_t call;
  const std::string* joined;
};

// Lists of what bands draw, by look or colour, in the order of the records.
using Lists = std::vector<std::vector<Listed>>;

// The shapes of one piece of the drawing's index, gathered on a thread of
// their own: of each band and look (as `looks`) the shapes that reach its
// rows; and where each of the drawing's looks is in `looks`.
struct ShapePiece {
  std::vector<StrokeLook> looks;
  std::vector<Lists> bands;
  std::vector<size_t> lookAt;  // by DrawOrder's looks; kNoLook for none
  size_t skipped = 0;
  static constexpr size_t kNoLook = SIZE_MAX;
};

// What the bands draw, in this order: the shapes a look at a time, in the
// order the looks first appear, then the texts a colour at a time.
struct DrawOrder {
  std::vector<StrokeLook> looks;
  std::vector<uint8_t> textColors;
  std::vector<int> bandTops;  // and the picture's height last
  std::vector<ShapePiece> pieces;  // in the order of the index
  std::vector<Lists> texts;        // of each band, by colour
  // The texts' lists and colours are gathered while the bands stroke the
  // shapes: ready once this is, and then only where gathered.
  std::shared_future<void> textsReady;
  bool textsGathered = false;
};

// The drawing's shapes into the lists of the bands of `order`, whose first
// rows are set, a piece of the index a band on a thread each (or here where
// no thread can be had), with the looks in the order they first appear.
// The count of the shapes that can't be drawn; a failure on a thread is
// thrown here.
size_t GatherShapes(const PictureFrame& frame, DrawOrder* order);

// Gathers the texts on a thread of its own from its start until it is
// let go of, or at once where no thread can be had, with the texts joined
// at their points found first where the frame holds none; the texts a
// failure left ungathered are not drawn, and the failure is thrown by
// Finish.
class TextGatherer {
 public:
  TextGatherer(const PictureFrame& frame, DrawOrder* order);
  ~TextGatherer() {
    if (thread_.joinable()) thread_.join();
  }
  // The texts that can't be drawn.
  size_t Finish() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return skipped_;
  }

 private:
  void Gather();

  const PictureFrame& frame_;
  DrawOrder* order_;
  std::shared_ptr<const JoinedLabels> labels_;
  std::promise<void> done_;
  size_t skipped_ = 0;
  std::exception_ptr failure_;
  std::thread thread_;
};

