#include "host/files/png_text.h"

#include <algorithm>
#include <cmath>

#include "host/base/codepage.h"

namespace {

// Texts shown together at most, in one call.
constexpr unsigned kTextsAShow = 1024;

// Where a text's glyphs start from its position, as its justification puts
// them: a text left of its point ends there, and both middle codes put the
// middle of its ink at the point's height.
void JustifiedOffset(uint16_t justification, double advance, double inkTop, double inkHeight,
                     double* dx, double* dy) {
  *dx = justification == kJustifyLeftOfPoint ? -advance : 0;
  bool middle = justification == kJustifyRightOfPoint || justification == kJustifyLeftOfPoint;
  *dy = middle ? -(inkTop + inkHeight / 2) : 0;
}

void DrawText(cairo_t* cr, const PictureView& view, const TextView& shown,
              const std::string* joined) {
  const TextEntity& t = shown.entity;
  double size = t.textSetting3 * view.scale;
  std::string text = DrawingTextToUtf8(joined ? *joined : shown.Text());
  if (!(size >= kSmallestText) || text.empty() || !std::isfinite(size)) return;
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_translate(cr, view.X(t.position.x), view.Y(t.position.y));
  cairo_rotate(cr, -Radians(t.textSetting2));
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  double dx, dy;
  JustifiedOffset(t.justification, extents.x_advance, extents.y_bearing, extents.height, &dx, &dy);
  cairo_move_to(cr, dx, dy);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

}  // namespace

TextBatch::TextBatch(cairo_t* cr, const PictureView& view, BandPixels& pixels, uint32_t rgb,
                     GlyphSet& glyphs, GlyphBand& band)
    : cr_(cr), view_(view), pixels_(pixels), rgb_(rgb), set_(glyphs), band_(band) {}

bool TextCalls::Next(const TextEntity& t, double scale, uint32_t* call) {
  double size = t.textSetting3 * scale;
  if (!(size >= kSmallestText) || !std::isfinite(size)) return false;
  // A turned text is drawn on its own; a change of size, and every
  // kTextsAShow texts, start a call.
  if (t.textSetting2 != 0) {
    ++call_;
  } else {
    if (size != size_) ++call_, size_ = size;
    if (taken_++ % kTextsAShow == 0) ++call_;
  }
  *call = call_;
  return true;
}

void TextBatch::Take(const TextView& shown, uint32_t call, const std::string* joined) {
  const TextEntity& t = shown.entity;
  double size = t.textSetting3 * view_.scale;
  if (!(size >= kSmallestText) || !std::isfinite(size)) return;
  if (call != call_) Show(), call_ = call;
  if (t.textSetting2 != 0) {
    DrawText(cr_, view_, shown, joined);
    pixels_.Drawn(-INFINITY, -INFINITY, INFINITY, INFINITY);
    return;
  }
  if (size != size_) {
    cairo_set_font_size(cr_, size);
    size_ = size;
  }
  std::string text = DrawingTextToUtf8(joined ? *joined : shown.Text());
  if (InkedAround(t, text)) {
    ++leftOut_;
  } else {
    Lay(t, text);
  }
}

void TextBatch::Show() {
  if (glyphs_.empty()) return;
  if (AllDrawable(from_)) {
    cairo_surface_t* target = cairo_get_target(cr_);
    cairo_surface_flush(target);
    band_.Draw(glyphs_, from_, rgb_);
    cairo_surface_mark_dirty(target);
  } else {
    cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
  }
  pixels_.Drawn(inked_.left, inked_.top, inked_.right, inked_.bottom);
  glyphs_.clear();
  from_.clear();
  inked_ = PixelBox();
}

void TextBatch::Lay(const TextEntity& t, const std::string& text) {
  if (text.empty()) return;
  size_t at = glyphs_.size();
  cairo_text_extents_t extents;
  if (!LayOut(set_, size_, text, &glyphs_, &from_, &extents) && !LayByCairo(text, &extents)) {
    return;
  }
  double dx, dy;
  JustifiedOffset(t.justification, extents.x_advance, extents.y_bearing, extents.height, &dx, &dy);
  double x = view_.X(t.position.x) + dx, y = view_.Y(t.position.y) + dy;
  if (Inked(x + extents.x_bearing, y + extents.y_bearing, extents.width, extents.height)) {
    glyphs_.resize(at), from_.resize(at);
    ++leftOut_;
    return;
  }
  for (size_t i = at; i < glyphs_.size(); ++i) glyphs_[i].x += x, glyphs_[i].y += y;
  inked_.Take(x + extents.x_bearing - kGlyphMargin, y + extents.y_bearing - kGlyphMargin);
  inked_.Take(x + extents.x_bearing + extents.width + kGlyphMargin,
              y + extents.y_bearing + extents.height + kGlyphMargin);
}

// A text the glyph set has no glyphs for, laid out from the origin and
// measured by cairo, appended with no glyph of its own.
bool TextBatch::LayByCairo(const std::string& text, cairo_text_extents_t* extents) {
  size_t at = glyphs_.size();
  glyphs_.resize(at + text.size() + 1);
  cairo_glyph_t* glyphs = glyphs_.data() + at;
  int count = static_cast<int>(text.size() + 1);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, 0, 0, text.c_str(), static_cast<int>(text.size()), &glyphs, &count, nullptr,
      nullptr, nullptr);
  if (status != CAIRO_STATUS_SUCCESS) {
    glyphs_.resize(at);
    return false;
  }
  if (glyphs != glyphs_.data() + at) {  // cairo wanted more room than a glyph a byte
    std::vector<cairo_glyph_t> more(glyphs, glyphs + count);
    cairo_glyph_free(glyphs);
    glyphs_.resize(at);
    glyphs_.insert(glyphs_.end(), more.begin(), more.end());
    glyphs = glyphs_.data() + at;
  } else {
    glyphs_.resize(at + static_cast<size_t>(count));
  }
  from_.resize(glyphs_.size(), nullptr);
  cairo_scaled_font_glyph_extents(font, glyphs, count, extents);
  return true;
}

// Whether the box of the glyphs' ink, `margin` pixels around it for
// their antialiasing and hinting, holds the texts' colour already.
bool TextBatch::Inked(double left, double top, double width, double height, double margin) {
  if (!pixels_.Settling()) return false;
  double right = left + width + margin;
  int first = std::max(pixels_.Top(), PixelAt(top - margin));
  int last = std::min(pixels_.Bottom() - 1, PixelAt(top + height + margin));
  return pixels_.BoxHolds(first, last, left - margin, right);
}

// Inked for a text of printable ASCII, its box put together from each
// glyph's box and advance at this size, without laying the text out: the
// glyphs laid out stand where these put them, to within a rounding, which
// the wider margin takes. False for any other text, to be laid out.
bool TextBatch::InkedAround(const TextEntity& t, const std::string& text) {
  if (!pixels_.Settling()) return false;
  double pen = 0, left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (unsigned char c : text) {
    const Glyph* glyph = set_.Of(c, size_);
    if (!glyph) return false;
    const cairo_text_extents_t& e = glyph->alone;
    double boxLeft = e.x_bearing, boxRight = e.x_bearing + e.width;
    if (boxRight > boxLeft) {
      left = std::min(left, pen + boxLeft), right = std::max(right, pen + boxRight);
      top = std::min(top, e.y_bearing), bottom = std::max(bottom, e.y_bearing + e.height);
    }
    pen += e.x_advance;
  }
  if (!(right >= left)) return false;  // nothing inked: laid out as it is
  double dx, dy;
  JustifiedOffset(t.justification, pen, top, bottom - top, &dx, &dy);
  double x = view_.X(t.position.x) + dx, y = view_.Y(t.position.y) + dy;
  return Inked(x + left, y + top, right - left, bottom - top, kGlyphMargin + 1);
}

