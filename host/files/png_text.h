// The PNG's texts, laid out by the band's glyph set (png_glyphs.h), or by
// cairo's scaled font where it has no glyphs for a text.
//
// The texts of one colour, unrotated, of one size and at most kTextsAShow
// of them, are shown together: their glyphs laid out as cairo_show_text
// lays them out, put where each text stands, and drawn together. The
// glyphs of one call are added up before they are drawn, so where glyphs
// overlap the pixels depend on which texts share a call: the texts of the
// colour are numbered by their call in the order of the records
// (TextCalls), and every band cuts its calls there, laying out only the
// texts that reach it. A text whose glyphs would fall only on pixels that
// hold its colour already is left out (see Settled). A turned text is
// drawn by cairo on its own.
#pragma once

#include <cairo/cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/drawing/visit.h"
#include "host/files/png_band.h"
#include "host/files/png_glyphs.h"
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
  // The texts of one colour, 0xRRGGBB as the context's source has it,
  // laid out and drawn by `glyphs` and `band` where they can be.
  TextBatch(cairo_t* cr, const PictureView& view, BandPixels& pixels, uint32_t rgb,
            GlyphSet& glyphs, GlyphBand& band);

  // The next text of the colour that may reach the band, of the call
  // TextCalls gave it. It shows its own text, or where it stands for the
  // texts of its point, `joined` (picture_labels.h).
  void Take(const TextView& shown, uint32_t call, const std::string* joined = nullptr);
  // Shows the glyphs laid out.
  void Show();
  // The texts left out as they would change no pixel of the band.
  size_t LeftOut() const { return leftOut_; }

 private:
  static constexpr double kGlyphMargin = 2;  // pixels

  void Lay(const TextEntity& t, const std::string& text);
  bool LayByCairo(const std::string& text, cairo_text_extents_t* extents);
  bool Inked(double left, double top, double width, double height,
             double margin = kGlyphMargin);
  bool InkedAround(const TextEntity& t, const std::string& text);

  cairo_t* cr_;
  const PictureView& view_;
  BandPixels& pixels_;
  uint32_t rgb_;
  GlyphSet& set_;
  GlyphBand& band_;
  double size_ = -1;
  uint32_t call_ = 0;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<const Glyph*> from_;  // each glyph's own, or null where cairo laid it
  PixelBox inked_;  // of the glyphs laid out, with their margin
  size_t leftOut_ = 0;
};
