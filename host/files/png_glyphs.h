// The glyphs of the PNG's texts in printable ASCII, taken from cairo's
// scaled font once for each picture and size: what cairo lays a text out
// by, and the grey each glyph inks, so that a band lays its texts out and
// draws them in its own rows without asking cairo again. cairo holds a lock of
// its own over each font and one over all its glyphs while it lays out,
// measures and draws, and the bands' threads would wait on each other
// there for most of their time.
//
// A text is laid out and measured as cairo_scaled_font_text_to_glyphs and
// cairo_scaled_font_glyph_extents do, from the same metrics in the same
// order, so that it stands where cairo puts it to the last bit. The glyphs
// of one call are drawn as cairo's image backend draws glyphs that overlap:
// their greys added up into one mask, saturating, and the colour blended
// through it. Every call is drawn so, which makes a pixel the same
// whichever band draws it.
#pragma once

#include <cairo/cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct Glyph {
  unsigned long index = 0;
  // cairo's metrics of the glyph, and its extents alone at the origin.
  double xBearing = 0, yBearing = 0, width = 0, height = 0, xAdvance = 0, yAdvance = 0;
  cairo_text_extents_t alone{};
  // Whether its grey is known: taken from cairo and found to blend as a
  // mask of grey does (not one of colour, as a font drawn for the
  // screen's subpixels inks).
  bool drawable = false;
  // The grey, maskWide x maskHigh, from (maskLeft, maskTop) about the
  // pixel the glyph's origin is rounded to.
  int maskLeft = 0, maskTop = 0, maskWide = 0, maskHigh = 0;
  std::vector<uint8_t> mask;
};

// The glyphs of one picture's texts, taken from cairo once for all its
// bands, whichever band asks first.
class GlyphStore {
 public:
  // The glyph of a printable ASCII byte at `size`, the font size set on
  // the context `cr` (any band's, its font face chosen); null for any other
  // byte, or a glyph cairo can't give. Safe from any thread; a glyph once
  // given stays where it is.
  const Glyph* Of(cairo_t* cr, unsigned char c, double size);

  static constexpr int kAscii = '~' - ' ' + 1;

 private:
  struct Size {
    double size;
    std::array<bool, kAscii> tried{};
    std::array<Glyph, kAscii> glyphs;
    std::array<bool, kAscii> given{};
  };

  std::mutex mutex_;
  std::vector<std::unique_ptr<Size>> sizes_;
};

// A band's way to the picture's glyphs: those it has had, at hand without
// the store's lock.
class GlyphSet {
 public:
  // The band's context, its font face chosen.
  GlyphSet(cairo_t* cr, GlyphStore& store) : cr_(cr), store_(store) {}

  // As GlyphStore::Of, the font size set on the band's context.
  const Glyph* Of(unsigned char c, double size);

 private:
  struct Size {
    double size;
    std::array<bool, GlyphStore::kAscii> asked{};
    std::array<const Glyph*, GlyphStore::kAscii> glyphs{};
  };

  cairo_t* cr_;
  GlyphStore& store_;
  std::vector<std::unique_ptr<Size>> sizes_;
  Size* current_ = nullptr;
};

// A text at `size` laid out from the origin as cairo lays it out, appended
// to `glyphs` with each glyph's own in `from`, and measured into *extents:
// false, with nothing appended, where a byte has no glyph in the set.
bool LayOut(GlyphSet& set, double size, const std::string& text,
            std::vector<cairo_glyph_t>* glyphs, std::vector<const Glyph*>* from,
            cairo_text_extents_t* extents);

// Whether DrawGlyphs can draw every glyph of `from`.
bool AllDrawable(const std::vector<const Glyph*>& from);

// The rows [top, bottom) of a picture, held at data with `stride` bytes a
// row and `width` pixels each, a pixel a 32-bit word 0x??RRGGBB; beside
// them a mask of a byte a pixel for kMaskRows of them, all 0 between
// calls.
class GlyphBand {
 public:
  GlyphBand(unsigned char* data, int stride, int width, int top, int bottom);

  // Draws the glyphs of one call, each at its position in the picture and
  // with its own in `from` (AllDrawable), in the colour 0xRRGGBB.
  void Draw(const std::vector<cairo_glyph_t>& glyphs, const std::vector<const Glyph*>& from,
            uint32_t rgb);

 private:
  static constexpr int kMaskRows = 64;
  // A glyph of the call that reaches the band, its grey's corner in the
  // band's rows.
  struct Placed {
    const Glyph* glyph;
    int x, y;
  };

  unsigned char* data_;
  int stride_, width_, top_, bottom_;
  std::vector<uint8_t> mask_;
  std::vector<Placed> placed_;
};
