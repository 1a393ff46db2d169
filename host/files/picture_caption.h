// The caption below a picture, fitted to its width. Neither picture
// measures its text before it is drawn (the SVG is drawn by its viewer), so
// the caption is fitted by the widths of the sans-serif faces viewers use,
// taken a little wide: it fits in each of them.
#pragma once

#include <string>

struct FittedCaption {
  std::string text;  // UTF-8
  double size = 0;   // in the units of `room`
};

// `name` followed by `rest` (the extents and the counts), set at `size` and
// at most `room` wide: the name is shortened in its middle ("long…name"),
// down to a few characters, and the caption set smaller where that is not
// enough.
FittedCaption FitCaption(const std::string& name, const std::string& rest, double size,
                         double room);
