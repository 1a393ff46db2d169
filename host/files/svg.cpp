// The drawing as an SVG drawing, written directly, in drawing units: the
// view box is the extents and a margin, y grows upwards through one flip,
// and each entity is one element: <line>, <path> with an arc, <circle>,
// <polyline> or <polygon>, <text>. Colours come from the colour index as on
// white paper, line style 6 is dashed, and the entities of a layer share a
// <g>. Strokes and dashes are given in drawing units, a stroke a pixel wide
// at the picture's own size: viewers that scale strokes with the view and
// those that keep them at their width draw the same lines and dashes
// (non-scaling strokes would make the dashes a viewer's pixels long, and
// some viewers ignore them). Texts that stand at one point are drawn once
// (picture_labels.h), and each element carries the block of the program it
// came from as its <title> (picture_titles.h). Around the drawing stand its
// bearings (see picture.h); the caption keeps its spaces. Arc ends and text turns are worked
// out by portable sines and cosines, reduced exactly: every runner writes
// the same bytes, those of the C library's sines on Linux.
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/base/codepage.h"
#include "host/base/file.h"
#include "host/base/float_text.h"
#include "host/base/numbers.h"
#include "host/base/text.h"
#include "host/base/trig.h"
#include "host/drawing/drawing.h"
#include "host/drawing/sources.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/colors.h"
#include "host/files/files.h"
#include "host/files/parts_in_order.h"
#include "host/files/picture.h"
#include "host/files/picture_titles.h"
#include "host/files/saved_file.h"

namespace {

std::string Hex(Rgb c) {
  char text[8];
  snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Text of the drawing (host/base/codepage.h) as XML text in UTF-8; control
// characters become blanks.
void AppendXmlText(std::string* to, const std::string& text) {
  std::string& out = *to;
  for (unsigned char c : DrawingTextToUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
  }
}

std::string XmlText(const std::string& text) {
  std::string out;
  AppendXmlText(&out, text);
  return out;
}

// The host's own texts (the caption), UTF-8 already.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool Finite(double a) { return std::isfinite(a); }

constexpr double kMaxPixels = kMaxPicturePixels;

// The texts of the records' f32 values written last, kept by their bits:
// where one line ends the next begins, and a block's label stands where
// its move ends.
class FloatTexts {
 public:
  // Writes the value's text at `at`, which has room for kFloatTextRoom
  // characters; returns its end.
  char* Put(char* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Kept& kept = kept_[(bits ^ bits >> 13) % kKept];
    if (kept.size && kept.bits == bits) {
      std::memcpy(at, kept.text, sizeof kept.text);
      return at + kept.size;
    }
    char* end = PutShortestFloat(at, value);
    size_t size = static_cast<size_t>(end - at);
    if (size <= sizeof kept.text) {
      kept.bits = bits;
      kept.size = static_cast<uint8_t>(size);
      std::memcpy(kept.text, at, size);
    }
    return end;
  }

 private:
  struct Kept {
    uint32_t bits = 0;
    uint8_t size = 0;  // 0: nothing kept
    char text[15];
  };
  static constexpr size_t kKept = 1024;
  std::unique_ptr<Kept[]> kept_{new Kept[kKept]};
};
static_assert(kFloatTextRoom >= 15, "a kept text fits the room of any");

// Appends to a text what it is given, without a text of their own in
// between: texts as they are, the records' f32 values as short as they
// read back, values worked out here (doubles) to 7 digits as printf's
// "%.7g" writes them (float_text.h), without printf's machinery. An
// element is gathered here and appended in one go by Flush, or when the
// room is full; never by the destructor, as appending may throw.
struct Put {
  explicit Put(std::string* to, FloatTexts* kept = nullptr) : out(to), floats(kept) {}
  Put(const Put&) = delete;
  Put& operator=(const Put&) = delete;
  ~Put() { assert((used == 0 || std::uncaught_exceptions() > 0) && "every Put flushed"); }

  Put& operator<<(const char* text) { return Append(text, std::strlen(text)); }
  Put& operator<<(const std::string& text) { return Append(text.data(), text.size()); }
  Put& operator<<(float value) {
    Room(kFloatTextRoom);
    char* end = floats ? floats->Put(room + used, value) : PutShortestFloat(room + used, value);
    used = static_cast<size_t>(end - room);
    return *this;
  }
  Put& operator<<(double value) {
    Room(kFloatTextRoom);
    used = static_cast<size_t>(PutSevenDigits(room + used, value) - room);
    return *this;
  }
  void Flush() {
    out->append(room, used);
    used = 0;
  }

 private:
  static constexpr size_t kRoom = 1024;
  void Room(size_t size) {
    if (size > kRoom - used) Flush();
  }
  Put& Append(const char* text, size_t size) {
    if (size > kRoom - used) {
      Flush();
      if (size > kRoom) {
        out->append(text, size);
        return *this;
      }
    }
    std::memcpy(room + used, text, size);
    used += size;
    return *this;
  }

  std::string* out;
  FloatTexts* floats;
  size_t used = 0;
  char room[kRoom];
};

std::string Num(double value) {
  std::string text;
  Put put(&text);
  put << value;
  put.Flush();
  return text;
}

// The element of one entity; false for one that can't be drawn: a number
// that is none or infinite, or a point far beyond the picture.
struct ElementWriter {
  std::string* out;
  std::string classes;  // its colour and style
  const PictureFrame& frame;
  // The transform's rotation of the last text, for the next one at the
  // same angle (the import's line numbers all stand at one). No text that
  // is drawn stands at the first angle, which is no number.
  struct Rotation {
    float angle = NAN;
    std::string text;  // "matrix(c s s -c "
  };
  Rotation* rotation;
  // Of the entity at hand (TakeEntity): the text drawn in place of its own,
  // or null; the <title> element of its block, or empty.
  const std::string* joined = nullptr;
  std::string title = {};
  BlockTitles::Cache titleCache = {};
  FloatTexts* floats = nullptr;  // the texts of values written before

  bool Near(double x, double y) const {
    double px = (x - frame.left) * frame.scale, py = (frame.top - y) * frame.scale;
    return std::isfinite(px) && std::isfinite(py) && std::fabs(px) < kMaxPixels &&
           std::fabs(py) < kMaxPixels;
  }
  bool Near(const Point& p) const { return Near(p.x, p.y); }
  // Ends an element with no text: with its title where it has one.
  void End(Put& put, const char* tag) const {
    if (title.empty()) {
      put << "/>\n";
    } else {
      put << ">" << title << "</" << tag << ">\n";
    }
    put.Flush();
  }
  bool Round(const Point& c, double r) const {
    return std::isfinite(r) && Near(double(c.x) - r, double(c.y) - r) &&
           Near(double(c.x) + r, double(c.y) + r);
  }

  bool operator()(const PointEntity& p) const {
    if (!Near(p.position)) return false;
    Put put(out, floats);
    put << "<circle class=\"" << classes << " p\" cx=\"" << p.position.x << "\" cy=\""
             << p.position.y << "\" r=\"" << frame.pointRadius << "\"";
    End(put, "circle");
    return true;
  }
  bool operator()(const LineEntity& l) const {
    if (!Near(l.start) || !Near(l.end)) return false;
    Put put(out, floats);
    put << "<line class=\"" << classes << "\" x1=\"" << l.start.x << "\" y1=\"" << l.start.y
        << "\" x2=\"" << l.end.x << "\" y2=\"" << l.end.y << "\"";
    End(put, "line");
    return true;
  }
  bool operator()(const CircleEntity& c) const {
    if (!Round(c.center, std::fabs(double(c.radius)))) return false;
    Put put(out, floats);
    put << "<circle class=\"" << classes << "\" cx=\"" << c.center.x << "\" cy=\"" << c.center.y
        << "\" r=\"" << std::fabs(double(c.radius)) << "\"";
    End(put, "circle");
    return true;
  }
  bool operator()(const ArcEntity& a) const {
    if (!Round(a.center, std::fabs(double(a.radius))) || !Finite(a.startAngle) ||
        !Finite(a.sweep)) {
      return false;
    }
    double r = std::fabs(double(a.radius));
    double sweep = std::max(-kFullTurn, std::min(kFullTurn, double(a.sweep)));
    Put put(out, floats);
    auto at = [&](double degrees) {
      double sine, cosine;
      ExactlyReducedSinCos(degrees * kRadiansPerDegree, &sine, &cosine);
      put << a.center.x + r * cosine << " " << a.center.y + r * sine;
    };
    put << "<path class=\"" << classes << "\" d=\"M";
    at(a.startAngle);
    // A whole turn is drawn as two halves: one arc command can't close.
    int halves = std::fabs(sweep) > 180 ? 2 : 1;
    for (int i = 1; i <= halves; ++i) {
      double part = sweep * i / halves;
      bool large = std::fabs(sweep / halves) > 180;
      put << " A" << r << " " << r << " 0 " << (large ? "1 " : "0 ") << (sweep > 0 ? "1 " : "0 ");
      at(a.startAngle + part);
    }
    put << "\"";
    End(put, "path");
    return true;
  }
  bool operator()(const TextView& view) const {
    const TextEntity& t = view.entity;
    if (!Near(t.position) || !Finite(t.textSetting2) || std::isnan(t.textSetting3) ||
        !(t.textSetting3 * frame.scale < kMaxPixels)) {
      return false;
    }
    std::string text = joined ? *joined : view.Text();
    if (text.empty() || !(t.textSetting3 > 0)) return true;
    if (std::memcmp(&rotation->angle, &t.textSetting2, sizeof(float)) != 0) {
      double c, s;
      ExactlyReducedSinCos(t.textSetting2 * kRadiansPerDegree, &s, &c);
      rotation->text = "matrix(";
      Put matrix(&rotation->text);
      matrix << c << " " << s << " " << s << " " << -c << " ";
      matrix.Flush();
      rotation->angle = t.textSetting2;
    }
    // The text's own frame, its y down, at its position in the flipped view.
    Put put(out, floats);
    put << "<text class=\"" << classes << "\" transform=\"" << rotation->text << t.position.x
        << " " << t.position.y << ")\" font-size=\"" << t.textSetting3 << "\"";
    if (t.justification == kJustifyLeftOfPoint) put << " text-anchor=\"end\"";
    if (t.justification == kJustifyRightOfPoint || t.justification == kJustifyLeftOfPoint) {
      put << " dy=\"0.35em\"";
    }
    put << ">";
    put.Flush();
    AppendXmlText(out, text);
    put << title << "</text>\n";
    put.Flush();
    return true;
  }
  bool operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) {
      if (!Near(p.Node(i))) return false;
    }
    if (p.held == 0) return true;
    bool closed = p.Closed() && p.held > 2;
    Put put(out, floats);
    put << (closed ? "<polygon" : "<polyline") << " class=\"" << classes << "\" points=\"";
    for (uint32_t i = 0; i < p.held; ++i) {
      put << (i ? " " : "") << p.Node(i).x << "," << p.Node(i).y;
    }
    put << "\"";
    End(put, closed ? "polygon" : "polyline");
    return true;
  }
  bool operator()(const OtherRecord&) const { return true; }
};

// Readies the writer for entity `entry`: the joined texts of its point and
// its title. False for a text drawn with another, which is left out.
bool TakeEntity(ElementWriter* write, const IndexEntry& entry, const BlockTitles& titles) {
  bool withAnother = false;
  const JoinedLabels::Point* point =
      entry.record->kind == kKindText ? write->frame.labels->Of(entry.id, &withAnother) : nullptr;
  if (withAnother) return false;
  write->joined = point ? &point->joined : nullptr;
  write->title.clear();
  if (titles.Any()) {
    point ? titles.Append(&write->title, point->ids.data(), point->ids.size(), &write->titleCache)
          : titles.Append(&write->title, &entry.id, 1, &write->titleCache);
  }
  return true;
}

// A part's text, and what its slot keeps for the next part: the program's
// lines read for the titles.
struct SvgPart {
  std::string text;
  BlockTitles::Cache titleCache;
  FloatTexts floats;
};

// Readies the cache with the program's lines of the entities of records
// `begin` to `end` on `layer`, read in one go: they follow the program,
// mostly, and a part's titles then need no other read.
void HoldLinesOf(const std::vector<IndexEntry>& index, size_t begin, size_t end, int16_t layer,
                 const BlockTitles& titles, BlockTitles::Cache* cache) {
  uint32_t first = UINT32_MAX, last = 0;
  for (size_t i = begin; i < end; ++i) {
    const IndexEntry& entry = index[i];
    if (!entry.Live() || entry.record->layer != layer) continue;
    uint32_t line = EntityLine(entry.id);
    if (line == 0) continue;
    first = std::min(first, line);
    last = std::max(last, line);
  }
  if (first <= last) titles.Hold(first, last, cache);
}

// Appends to `out`, and hands it to the sink once it has grown.
constexpr size_t kSinkChunk = 1 << 16;

}  // namespace

bool WriteSvg(const PictureFrame& frame, const std::function<bool(const std::string&)>& sink,
              size_t* skipped) {
  std::string out;
  auto flush = [&](bool always) {
    if (out.size() < kSinkChunk && !always) return true;
    bool ok = sink(out);
    out.clear();
    return ok;
  };
  // The view box: x as in the drawing, y flipped (it grows downwards in SVG).
  double vx = frame.left, vy = -frame.top, vw = frame.width, vh = frame.height;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(frame.pixelsWide) +
         "\" height=\"" + std::to_string(frame.pixelsHigh) + "\" viewBox=\"" + Num(vx) + " " +
         Num(vy) + " " + Num(vw) + " " + Num(vh) + "\">\n";

  // One class a colour and one for dashes, used by the entities.
  // Each a flag by its value, walked in ascending order: a drawing holds a
  // few of each among millions of entities.
  std::vector<bool> colorUsed(256), layerUsed(65536);
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    colorUsed[entry.record->color] = true;
    layerUsed[static_cast<size_t>(entry.record->layer + 32768)] = true;
  }
  std::vector<uint8_t> colors;
  for (size_t c = 0; c < colorUsed.size(); ++c) {
    if (colorUsed[c]) colors.push_back(static_cast<uint8_t>(c));
  }
  std::vector<int16_t> layerOrder;  // each written in a pass over the index of its own
  for (size_t l = 0; l < layerUsed.size(); ++l) {
    if (layerUsed[l]) layerOrder.push_back(static_cast<int16_t>(static_cast<int>(l) - 32768));
  }
  out += "<style>\n"
         "line,path,circle,polyline,polygon{fill:none;stroke:currentColor;stroke-width:" +
         Num(frame.lineWidth) + "}\n"
         "text{fill:currentColor;stroke:none;font-family:sans-serif}\n"
         ".p{fill:currentColor;stroke:none}\n"
         ".d{stroke-dasharray:" +
         Num(frame.dash) + " " + Num(frame.dash / 2) + "}\n";
  for (uint8_t color : colors) out += ".c" + std::to_string(color) + "{color:" +
                                      Hex(PaperColor(color)) + "}\n";
  out += ".b{color:" + Hex(kBearingsColor) + "}\n</style>\n";
  out += "<rect x=\"" + Num(vx) + "\" y=\"" + Num(vy) + "\" width=\"" + Num(vw) + "\" height=\"" +
         Num(vh) + "\" fill=\"#ffffff\"/>\n";
  out += "<g transform=\"scale(1 -1)\">\n";
  if (!flush(true)) return false;
  // A layer's group, a part of it a chunk of the index, formatted side by
  // side (parts_in_order.h).
  const std::vector<IndexEntry>& index = DrawingIndex();
  size_t chunks = (index.size() + kRecordsAPart - 1) / kRecordsAPart;
  std::vector<size_t> leftOf(layerOrder.size() * chunks);
  BlockTitles titles;
  auto format = [&](size_t part, SvgPart* slot) {
    std::string* text = &slot->text;
    text->clear();
    int16_t layer = layerOrder[part / chunks];
    size_t k = part % chunks;
    size_t begin = k * kRecordsAPart, end = std::min(index.size(), begin + kRecordsAPart);
    if (k == 0) *text += "<g id=\"layer-" + XmlText(LayerName(layer)) + "\">\n";
    ElementWriter::Rotation rotation;
    ElementWriter write{text, std::string(), frame, &rotation};
    std::swap(write.titleCache, slot->titleCache);  // the lines read for the part before
    write.floats = &slot->floats;
    if (titles.Any()) HoldLinesOf(index, begin, end, layer, titles, &write.titleCache);
    int classesOf = -1;  // the colour and dashing `write.classes` names
    for (size_t i = begin; i < end; ++i) {
      const IndexEntry& entry = index[i];
      if (!entry.Live() || entry.record->layer != layer) continue;
      const EntityHeader* r = entry.record;
      bool dashed = r->lineStyle == kLineStyleDashed;
      if (classesOf != r->color * 2 + dashed) {
        classesOf = r->color * 2 + dashed;
        write.classes = "c" + std::to_string(r->color);
        if (dashed) write.classes += " d";
      }
      if (!TakeEntity(&write, entry, titles)) continue;
      if (!VisitRecord(r, ReadableBytes(entry), write)) ++leftOf[part];
    }
    std::swap(write.titleCache, slot->titleCache);
    if (k + 1 == chunks) *text += "</g>\n";
  };
  if (!WritePartsInOrder<SvgPart>(leftOf.size(), format,
                                  [&](const SvgPart& slot) { return sink(slot.text); })) {
    return false;
  }
  size_t left = 0;
  for (size_t count : leftOf) left += count;
  if (frame.bearings) {
    out += "<g class=\"b\">\n";
    if (frame.showOrigin) {
      double s = frame.originSize;
      out += "<path d=\"M" + Num(-s) + " 0 L" + Num(s) + " 0 M0 " + Num(-s) + " L0 " + Num(s) +
             "\"/>\n<circle r=\"" + Num(s / 2) + "\"/>\n";
    }
    double y = frame.barY, tick = frame.barTick;
    out += "<path d=\"M" + Num(frame.barX) + " " + Num(y + tick) + " L" + Num(frame.barX) + " " +
           Num(y) + " L" + Num(frame.barX + frame.barLength) + " " + Num(y) + " L" +
           Num(frame.barX + frame.barLength) + " " + Num(y + tick) + "\"/>\n";
    out += "<text transform=\"matrix(1 0 0 -1 " + Num(frame.barX + frame.barLength + tick) + " " +
           Num(y) + ")\" font-size=\"" + Num(frame.textSize) + "\" dy=\"0.35em\">" +
           XmlEscaped(frame.barLabel) + "</text>\n";
    out += "<text transform=\"matrix(1 0 0 -1 " + Num(frame.left + frame.textSize) + " " +
           Num(frame.captionY) + ")\" font-size=\"" + Num(frame.captionSize) +
           "\" xml:space=\"preserve\">" +
           XmlEscaped(frame.caption) + "</text>\n";
    out += "</g>\n";
  }
  out += "</g>\n</svg>\n";
  if (skipped) *skipped = left;
  return flush(true);
}

bool SaveSvg(const std::string& path, const PictureOptions& options, std::string* error,
             size_t* skipped) {
  PictureFrame frame = FramePicture(path, options);
  FileFiller fill = [&](OutputFile* file, std::string*) {
    return WriteSvg(frame, [file](const std::string& text) { return file->Write(text); },
                    skipped);
  };
  return SaveWholeFile(path, fill, error);
}
