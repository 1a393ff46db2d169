/*
 * Writes parts of a DXF file through a dxflib writer: header variables, the viewport table and the
 * objects. The extents in the header and the view are taken from the same framed box, so they
 * agree even for an empty drawing. The objects go through a wrapper that watches the groups
 * passing by and inserts owner handles among them.
 */
#include "host/files/dxf_parts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "host/base/numbers.h"

namespace {

// The dash pattern of "DASHED" is this long, in drawing units at scale 1.
constexpr double kDashPattern = 0.75;
// At the linetype scale, a pattern is about this part of the drawing.
constexpr double kPatternOfSpan = 0.01;
constexpr double kEmptySpan = 100;
// The viewport's proportions, and the margin it leaves around the extents.
constexpr double kViewAspect = 1.5;
constexpr double kViewMargin = 1.1;

struct Box {
  double x0, y0, x1, y1;
};

// Empty extents are replaced by a square of kEmptySpan, so callers have a box with a size to work
// from.
Box Framed(const DrawingExtents& extents) {
  if (extents.Empty()) return Box{0, 0, kEmptySpan, kEmptySpan};
  return Box{extents.x0, extents.y0, extents.x1, extents.y1};
}

// Handles are matched as text, so those written as numbers are spelt here in capitals without
// leading zeros before they are looked up.
std::string HexText(int value) {
  char text[16];
  snprintf(text, sizeof text, "%X", value);
  return text;
}

// Hands every group on to the real writer and adds, right after the handle
// of each object, the handle of the dictionary that lists it (0 for the
// root dictionary). Handles it makes continue the real writer's.
class OwnerWriter : public DL_WriterA {
 public:
  explicit OwnerWriter(DL_WriterA& out) : DL_WriterA(""), out_(out) {
    // The counter is copied, and handles made through this wrapper don't advance the one in `out`.
    // Whatever else takes handles from `out` must therefore be written before the objects.
    m_handle = out.getNextHandle();
  }

  void dxfReal(int gc, double value) const override { out_.dxfReal(gc, value); }
  void dxfInt(int gc, int value) const override { out_.dxfInt(gc, value); }
  void dxfHex(int gc, int value) const override {
    // The handle is noted before it is written and its owner added after, which puts group 330
    // directly behind group 5.
    Seen(gc, HexText(value));
    out_.dxfHex(gc, value);
    if (gc == 5) Owned();
  }
  void dxfString(int gc, const char* value) const override {
    // Goes through the other overload, so that text given either way is tracked, and once only;
    // null is written as empty text.
    dxfString(gc, std::string(value ? value : ""));
  }
  void dxfString(int gc, const std::string& value) const override {
    Seen(gc, value);
    out_.dxfString(gc, value);
    if (gc == 5) Owned();
  }

 private:
  void Seen(int gc, const std::string& value) const {
    if (gc == 0) {
      // Forgets the last object, so that a reference met before the new one's handle isn't
      // credited to it.
      object_.clear();
    } else if (gc == 5) {
      object_ = value;
    } else if ((gc == 350 || gc == 360) && !object_.empty()) {
      // If object C lists D in a 350 or 360, D maps to C, and a 330 with C follows when D's own
      // handle is written. This works only if the listing comes before the listed object. A handle
      // listed twice keeps its first owner.
      owners_.emplace(value, object_);
    }
  }
  void Owned() const {
    auto owner = owners_.find(object_);
    if (owner != owners_.end()) {
      // An object that nothing has listed gets no owner group, unless it is the first.
      out_.dxfString(330, owner->second);
    } else if (first_) {
      out_.dxfString(330, "0");  // the root dictionary
    }
    first_ = false;
  }

  DL_WriterA& out_;
  // The writer's functions are const, so what they track has to be mutable.
  mutable std::string object_;
  mutable std::map<std::string, std::string> owners_;
  mutable bool first_ = true;
};

}  // namespace

void WriteHeaderTextsAndUnits(DL_WriterA& dw, DrawingUnits units, FileUnits file) {
  dw.dxfString(9, "$DWGCODEPAGE");
  dw.dxfString(3, "ANSI_1252");
  // Known units replace both of the file's values; otherwise those are written as they came, and a
  // negative one leaves its variable out.
  if (units != DrawingUnits::kUnknown) {
    bool inches = units == DrawingUnits::kInches;
    file.insUnits = inches ? 1 : 4;     // 1 inches, 4 millimetres
    file.measurement = inches ? 0 : 1;  // 0 imperial, 1 metric
  }
  if (file.insUnits >= 0) {
    dw.dxfString(9, "$INSUNITS");
    dw.dxfInt(70, file.insUnits);
  }
  if (file.measurement >= 0) {
    dw.dxfString(9, "$MEASUREMENT");
    dw.dxfInt(70, file.measurement);
  }
}

void WriteHeaderExtents(DL_WriterA& dw, const DrawingExtents& extents) {
  Box box = Framed(extents);
  dw.dxfString(9, "$EXTMIN");
  dw.dxfReal(10, box.x0);
  dw.dxfReal(20, box.y0);
  dw.dxfReal(30, 0.0);
  dw.dxfString(9, "$EXTMAX");
  dw.dxfReal(10, box.x1);
  dw.dxfReal(20, box.y1);
  dw.dxfReal(30, 0.0);
  double span = std::max(box.x1 - box.x0, box.y1 - box.y0);
  dw.dxfString(9, "$LTSCALE");
  // For a span of 100 the scale before rounding is 0.01 * 100 / 0.75 = 1.33, at which the 0.75
  // pattern is 1 unit long.
  dw.dxfReal(40, RoundDown125(kPatternOfSpan * span / kDashPattern));
}

void WriteViewport(DL_WriterA& dw, const DrawingExtents& extents) {
  Box box = Framed(extents);
  // The floor keeps the view's height above zero when the drawing is a single point.
  double width = std::max(box.x1 - box.x0, 1e-9), height = std::max(box.y1 - box.y0, 1e-9);
  // The height must also make room for the width at the fixed proportions: 300 by 100 needs
  // max(100, 300 / 1.5) = 200, so 220 with the margin, and the view is 330 wide.
  double viewHeight = kViewMargin * std::max(height, width / kViewAspect);
  dw.dxfString(0, "TABLE");
  dw.dxfString(2, "VPORT");
  dw.dxfHex(5, 0x8);
  dw.dxfString(100, "AcDbSymbolTable");
  dw.dxfInt(70, 1);
  dw.dxfString(0, "VPORT");
  // The table has a fixed handle, while its record takes the writer's next one.
  dw.handle();
  dw.dxfString(100, "AcDbSymbolTableRecord");
  dw.dxfString(100, "AcDbViewportTableRecord");
  dw.dxfString(2, "*Active");
  dw.dxfInt(70, 0);
  dw.dxfReal(10, 0.0);
  dw.dxfReal(20, 0.0);
  dw.dxfReal(11, 1.0);
  dw.dxfReal(21, 1.0);
  dw.dxfReal(12, (box.x0 + box.x1) / 2);  // the view's centre
  dw.dxfReal(22, (box.y0 + box.y1) / 2);
  dw.dxfReal(13, 0.0);
  dw.dxfReal(23, 0.0);
  dw.dxfReal(14, 10.0);
  dw.dxfReal(24, 10.0);
  dw.dxfReal(15, 10.0);
  dw.dxfReal(25, 10.0);
  dw.dxfReal(16, 0.0);
  dw.dxfReal(26, 0.0);
  dw.dxfReal(36, 1.0);
  dw.dxfReal(17, 0.0);
  dw.dxfReal(27, 0.0);
  dw.dxfReal(37, 0.0);
  dw.dxfReal(40, viewHeight);  // the view's height and its width to height
  dw.dxfReal(41, kViewAspect);
  dw.dxfReal(42, 50.0);
  dw.dxfReal(43, 0.0);
  dw.dxfReal(44, 0.0);
  dw.dxfReal(50, 0.0);
  dw.dxfReal(51, 0.0);
  dw.dxfInt(71, 0);
  dw.dxfInt(72, 100);
  dw.dxfInt(73, 1);
  dw.dxfInt(74, 3);
  dw.dxfInt(75, 0);
  dw.dxfInt(76, 0);
  dw.dxfInt(77, 0);
  dw.dxfInt(78, 0);
  dw.dxfInt(281, 0);
  dw.dxfInt(65, 1);
  dw.dxfReal(110, 0.0);
  dw.dxfReal(120, 0.0);
  dw.dxfReal(130, 0.0);
  dw.dxfReal(111, 1.0);
  dw.dxfReal(121, 0.0);
  dw.dxfReal(131, 0.0);
  dw.dxfReal(112, 0.0);
  dw.dxfReal(122, 1.0);
  dw.dxfReal(132, 0.0);
  dw.dxfInt(79, 0);
  dw.dxfReal(146, 0.0);
  dw.dxfString(0, "ENDTAB");
}

void WriteOwnedObjects(DL_Dxf& dxf, DL_WriterA& dw) {
  // Both calls go through one wrapper, as its record of owners has to last for the whole section.
  OwnerWriter owned(dw);
  dxf.writeObjects(owned);
  dxf.writeObjectsEnd(owned);
}
