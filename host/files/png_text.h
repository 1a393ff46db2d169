// The PNG's texts, laid out by cairo's scaled font.
//
// The texts of one colour, unrotated, of one size and at most kTextsAShow
// of them, are shown together: their glyphs laid out by the scaled font as
// cairo_show_text lays them out, put where each text stands. cairo adds up
// the glyphs of one call before it draws them, so where glyphs overlap the
// pixels depend on which texts share a call: the texts of the colour are
// numbered by their call in the order of the records (TextCalls), and every
// band cuts its calls there, laying out only the texts that reach it. A text whose glyphs would fall only on
// pixels that hold its colour already is left out (see Settled). A turned
// text is drawn on its own.
#pragma once

#include <cairo/cairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/drawing/visit.h"
#include "host/files/png_band.h"
#include "host/files/png_view.h"

// The calls the texts of one colour are shown in, numbered as the texts
// come in the order of the records: two texts share a call where their
// numbers are the same.
class TextCalls {
 public:
  // The call of the next text, or false for one too small or too large to
  // be drawn, which no band takes.
  bool Next(const TextEntity& t, double scale, uint32_t* call);

 private:
  double size_ = -1;
  unsigned taken_ = 0;
  uint32_t call_ = 0;
};

class TextBatch {
 public:
  TextBatch(cairo_t* cr, const PictureView& view, BandPixels& pixels);

  // The next text of the colour that may reach the band, of the call
  // TextCalls gave it. It shows its own text, or where it stands for the
  // texts of its point, `joined` (picture_labels.h).
  void Take(const TextView& shown, uint32_t call, const std::string* joined = nullptr);
  // Shows the glyphs laid out.
  void Show();
  // The texts left out as they would change no pixel of the band.
  size_t LeftOut() const { return leftOut_; }

 private:
  // A printable ASCII glyph's ink box about its origin and its advance, at
  // the size set.
  struct GlyphBox {
    double left, top, right, bottom, advance;
  };
  static constexpr double kGlyphMargin = 2;  // pixels
  static constexpr int kAscii = '~' - ' ' + 1;

  void Lay(const TextEntity& t, const std::string& text);
  bool Inked(double left, double top, double width, double height,
             double margin = kGlyphMargin);
  bool InkedAround(const TextEntity& t, const std::string& text);
  const GlyphBox* Glyph(unsigned char c);

  std::array<GlyphBox, kAscii> ascii_{};
  std::array<double, kAscii> asciiSize_;  // the size each box is for

  cairo_t* cr_;
  const PictureView& view_;
  BandPixels& pixels_;
  double size_ = -1;
  uint32_t call_ = 0;
  std::vector<cairo_glyph_t> glyphs_;
  PixelBox inked_;  // of the glyphs laid out, with their margin
  size_t leftOut_ = 0;
};
