// How a picture of the drawing (PNG or SVG) frames it: the extents with a
// margin, the size in pixels, and its bearings below the drawing: a mark at
// the origin where it lies inside the extents, a scale bar of a round
// length named in the drawing's units, and a caption with the name, the
// extents as width x height in those units and the entities by kind. The
// caption fits the picture's width: a long name is shortened in its middle,
// and what is still too wide is set smaller.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "host/files/files.h"
#include "host/files/picture_labels.h"

// Both pictures leave out what lies this many pixels or more beyond them:
// cairo holds device coordinates in 24.8 fixed point, within 2^23 pixels of
// the origin, and the SVG leaves out what the PNG must.
constexpr double kMaxPicturePixels = 1 << 22;

struct PictureFrame {
  // The part of the plane shown, in drawing units: its top left corner and
  // size, y growing upwards.
  double left = 0, top = 0, width = 0, height = 0;
  int pixelsWide = 0, pixelsHigh = 0;
  double scale = 1;  // pixels a drawing unit
  double dash = 1;   // the dash of line style 6, in drawing units
  double lineWidth = 1;  // of a stroke, in drawing units: a pixel
  double pointRadius = 1;
  bool bearings = false;
  bool showOrigin = false;
  double originSize = 0;
  double barX = 0, barY = 0, barLength = 0, barTick = 0;
  std::string barLabel;
  double textSize = 0;  // of the scale bar's text
  double captionY = 0;
  double captionSize = 0;  // textSize, or smaller where the caption would not fit
  std::string caption;
  std::shared_ptr<const JoinedLabels> labels;  // the texts drawn as one, or none yet
  int bands = 0;  // as PictureOptions
  bool skipSettled = true;
};

// The frame of a picture of the drawing saved as `path`; its labels left
// to the caller where `withLabels` is false (the PNG finds them while it
// strokes the shapes).
PictureFrame FramePicture(const std::string& path, const PictureOptions& options,
                          bool withLabels = true);

// The drawing as SVG, handed to `sink` in pieces; false when the sink
// failed. Entities that can't be drawn (no finite numbers) are left out and
// counted in *skipped.
bool WriteSvg(const PictureFrame& frame, const std::function<bool(const std::string&)>& sink,
              size_t* skipped);
