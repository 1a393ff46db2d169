#include "host/files/png_glyphs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/files/png_blend.h"

namespace {

// Pixels around a glyph's ink box that its grey is looked for in: its
// antialiasing and hinting reach a pixel or so beyond.
constexpr int kMaskPad = 4;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The glyph drawn in black by cairo at the pixel (x, y) of a new surface
// of `format`, `wide` x `high`, first painted white where it has colour.
Surface Inked(cairo_scaled_font_t* font, unsigned long index, cairo_format_t format, int wide,
              int high, int x, int y) {
  Surface surface(cairo_image_surface_create(format, wide, high), cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  if (format != CAIRO_FORMAT_A8) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_set_scaled_font(cr, font);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_glyph_t glyph{index, static_cast<double>(x), static_cast<double>(y)};
  cairo_show_glyphs(cr, &glyph, 1);
  bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  if (!drawn || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) surface.reset();
  return surface;
}

// The glyph's grey as cairo draws it, trimmed to its ink, into the glyph;
// false where it reaches the edge of the room looked in, or where cairo
// draws it in black on white other than as a mask of grey.
bool TakeMask(cairo_scaled_font_t* font, Glyph* g) {
  int left = static_cast<int>(std::floor(g->xBearing)) - kMaskPad;
  int top = static_cast<int>(std::floor(g->yBearing)) - kMaskPad;
  int wide = static_cast<int>(std::ceil(g->xBearing + g->width)) + kMaskPad - left;
  int high = static_cast<int>(std::ceil(g->yBearing + g->height)) + kMaskPad - top;
  if (!(wide > 0 && high > 0 && wide <= 1024 && high <= 1024)) return false;
  Surface grey = Inked(font, g->index, CAIRO_FORMAT_A8, wide, high, -left, -top);
  Surface paper = Inked(font, g->index, CAIRO_FORMAT_RGB24, wide, high, -left, -top);
  if (!grey || !paper) return false;
  const unsigned char* greyData = cairo_image_surface_get_data(grey.get());
  const unsigned char* paperData = cairo_image_surface_get_data(paper.get());
  int greyStride = cairo_image_surface_get_stride(grey.get());
  int paperStride = cairo_image_surface_get_stride(paper.get());
  int inkLeft = wide, inkRight = -1, inkTop = high, inkBottom = -1;
  for (int y = 0; y < high; ++y) {
    const unsigned char* row = greyData + static_cast<ptrdiff_t>(y) * greyStride;
    auto* paperRow = reinterpret_cast<const uint32_t*>(paperData + ptrdiff_t{y} * paperStride);
    for (int x = 0; x < wide; ++x) {
      uint32_t white = 255u - row[x], drawn = paperRow[x] & 0xffffff;
      if (drawn != (white << 16 | white << 8 | white)) return false;
      if (!row[x]) continue;
      inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
      inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
    }
  }
  if (inkRight < 0) return true;  // no ink at all
  if (inkLeft == 0 || inkTop == 0 || inkRight == wide - 1 || inkBottom == high - 1) return false;
  g->maskLeft = left + inkLeft, g->maskTop = top + inkTop;
  g->maskWide = inkRight - inkLeft + 1, g->maskHigh = inkBottom - inkTop + 1;
  g->mask.resize(static_cast<size_t>(g->maskWide) * g->maskHigh);
  for (int y = 0; y < g->maskHigh; ++y) {
    const unsigned char* row = greyData + static_cast<ptrdiff_t>(inkTop + y) * greyStride;
    std::copy(row + inkLeft, row + inkRight + 1, g->mask.begin() + ptrdiff_t{y} * g->maskWide);
  }
  return true;
}

// The glyph of the byte as the scaled font has it: false for none.
bool TakeGlyph(cairo_scaled_font_t* font, unsigned char c, Glyph* g) {
  cairo_glyph_t one, *glyphs = &one;
  int count = 1;
  const char byte = static_cast<char>(c);
  if (cairo_scaled_font_text_to_glyphs(font, 0, 0, &byte, 1, &glyphs, &count, nullptr, nullptr,
                                       nullptr) != CAIRO_STATUS_SUCCESS) {
    return false;
  }
  if (glyphs != &one || count != 1) {
    if (glyphs != &one) cairo_glyph_free(glyphs);
    return false;
  }
  g->index = one.index;
  cairo_scaled_font_glyph_extents(font, &one, 1, &g->alone);
  if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
  // At the origin the bearings and advances come out as they are; the
  // ink's size does once the glyph stands so that its ink starts at 0.
  g->xBearing = g->alone.x_bearing, g->yBearing = g->alone.y_bearing;
  g->xAdvance = g->alone.x_advance, g->yAdvance = g->alone.y_advance;
  if (g->alone.width != 0 && g->alone.height != 0) {
    cairo_glyph_t placed{one.index, -g->xBearing, -g->yBearing};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font, &placed, 1, &e);
    g->width = e.width, g->height = e.height;
  }
  g->drawable = TakeMask(font, g);
  return true;
}

// cairo's rounding of a glyph's position to a pixel: half up. A position
// far beyond the picture is held at a distance that draws nothing.
inline int RoundToPixel(double v) {
  double up = std::max(-1e9, std::min(1e9, v + 0.5));
  int i = static_cast<int>(up);
  return i - (up < i);
}

// The entry of `sizes` for `size`, taken in at the end the first time.
template <typename Size>
Size* SizeIn(std::vector<std::unique_ptr<Size>>* sizes, double size) {
  for (const auto& known : *sizes) {
    if (known->size == size) return known.get();
  }
  sizes->push_back(std::make_unique<Size>());
  sizes->back()->size = size;
  return sizes->back().get();
}

}  // namespace

const Glyph* GlyphStore::Of(cairo_t* cr, unsigned char c, double size) {
  if (c < ' ' || c > '~') return nullptr;
  std::lock_guard<std::mutex> hold(mutex_);
  Size* known = SizeIn(&sizes_, size);
  int at = c - ' ';
  if (!known->tried[at]) {
    known->tried[at] = true;
    known->given[at] = TakeGlyph(cairo_get_scaled_font(cr), c, &known->glyphs[at]);
  }
  return known->given[at] ? &known->glyphs[at] : nullptr;
}

const Glyph* GlyphSet::Of(unsigned char c, double size) {
  if (c < ' ' || c > '~') return nullptr;
  if (!current_ || current_->size != size) current_ = SizeIn(&sizes_, size);
  int at = c - ' ';
  if (!current_->asked[at]) {
    current_->asked[at] = true;
    current_->glyphs[at] = store_.Of(cr_, c, size);
  }
  return current_->glyphs[at];
}

bool LayOut(GlyphSet& set, double size, const std::string& text,
            std::vector<cairo_glyph_t>* glyphs, std::vector<const Glyph*>* from,
            cairo_text_extents_t* extents) {
  size_t at = glyphs->size();
  // As cairo_scaled_font_text_to_glyphs: each glyph where the advances of
  // those before it, added up in order, put it.
  double x = 0, y = 0;
  for (unsigned char c : text) {
    const Glyph* g = set.Of(c, size);
    if (!g) {
      glyphs->resize(at), from->resize(at);
      return false;
    }
    glyphs->push_back(cairo_glyph_t{g->index, x, y});
    from->push_back(g);
    x += g->xAdvance, y += g->yAdvance;
  }
  // As cairo_scaled_font_glyph_extents: the ink of the glyphs that have
  // any, and the advance from the first glyph past the last.
  *extents = cairo_text_extents_t{};
  if (glyphs->size() == at) return true;
  const cairo_glyph_t* laid = glyphs->data() + at;
  size_t count = glyphs->size() - at;
  bool visible = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (size_t i = 0; i < count; ++i) {
    const Glyph& g = *(*from)[at + i];
    if (g.width == 0 || g.height == 0) continue;
    double left = g.xBearing + laid[i].x, right = left + g.width;
    double top = g.yBearing + laid[i].y, bottom = top + g.height;
    if (!visible) {
      visible = true, minX = left, maxX = right, minY = top, maxY = bottom;
    } else {
      minX = std::min(minX, left), maxX = std::max(maxX, right);
      minY = std::min(minY, top), maxY = std::max(maxY, bottom);
    }
  }
  if (visible) {
    extents->x_bearing = minX - laid[0].x, extents->y_bearing = minY - laid[0].y;
    extents->width = maxX - minX, extents->height = maxY - minY;
  }
  const Glyph& last = *from->back();
  extents->x_advance = laid[count - 1].x + last.xAdvance - laid[0].x;
  extents->y_advance = laid[count - 1].y + last.yAdvance - laid[0].y;
  return true;
}

bool AllDrawable(const std::vector<const Glyph*>& from) {
  return std::all_of(from.begin(), from.end(), [](const Glyph* g) { return g && g->drawable; });
}

GlyphBand::GlyphBand(unsigned char* data, int stride, int width, int top, int bottom)
    : data_(data), stride_(stride), width_(width), top_(top), bottom_(bottom) {}

void GlyphBand::Draw(const std::vector<cairo_glyph_t>& glyphs,
                     const std::vector<const Glyph*>& from, uint32_t rgb) {
  // Each glyph's grey where cairo puts it in the band's rows: its y less
  // the band's top, then rounded.
  int rows = bottom_ - top_, first = rows, last = -1;
  placed_.clear();
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = *from[i];
    Placed p{&g, RoundToPixel(glyphs[i].x) + g.maskLeft,
             RoundToPixel(glyphs[i].y + -static_cast<double>(top_)) + g.maskTop};
    if (g.maskWide == 0 || p.x >= width_ || p.x + g.maskWide <= 0 || p.y >= rows ||
        p.y + g.maskHigh <= 0) {
      continue;
    }
    placed_.push_back(p);
    first = std::min(first, std::max(0, p.y)), last = std::max(last, p.y + g.maskHigh - 1);
  }
  if (placed_.empty()) return;
  // A stripe of rows at a time, so that the mask stays small whatever the
  // band: the greys added up into it, then the colour blended through it,
  // each pixel once, the mask cleared as it is used.
  if (mask_.empty()) mask_.assign(static_cast<size_t>(width_) * kMaskRows, 0);
  last = std::min(last, rows - 1);
  for (int stripe = first; stripe <= last; stripe += kMaskRows) {
    int stripeEnd = std::min(last + 1, stripe + kMaskRows);
    auto rowsOf = [&](const Placed& p, int* y0, int* y1, int* x0, int* x1) {
      *y0 = std::max(stripe, p.y), *y1 = std::min(stripeEnd, p.y + p.glyph->maskHigh);
      *x0 = std::max(0, p.x), *x1 = std::min(width_, p.x + p.glyph->maskWide);
      return *y0 < *y1;
    };
    for (const Placed& p : placed_) {
      int y0, y1, x0, x1;
      if (!rowsOf(p, &y0, &y1, &x0, &x1)) continue;
      for (int row = y0; row < y1; ++row) {
        const uint8_t* grey =
            p.glyph->mask.data() + static_cast<ptrdiff_t>(row - p.y) * p.glyph->maskWide - p.x;
        uint8_t* sum = mask_.data() + static_cast<ptrdiff_t>(row - stripe) * width_;
        for (int col = x0; col < x1; ++col) {
          sum[col] = static_cast<uint8_t>(std::min(255, sum[col] + grey[col]));
        }
      }
    }
    for (const Placed& p : placed_) {
      int y0, y1, x0, x1;
      if (!rowsOf(p, &y0, &y1, &x0, &x1)) continue;
      for (int row = y0; row < y1; ++row) {
        uint8_t* sum = mask_.data() + static_cast<ptrdiff_t>(row - stripe) * width_;
        auto* pixels = reinterpret_cast<uint32_t*>(data_ + static_cast<ptrdiff_t>(row) * stride_);
        for (int col = x0; col < x1; ++col) {
          if (sum[col]) BlendOver(&pixels[col], rgb, sum[col]), sum[col] = 0;
        }
      }
    }
  }
}
