// The PNG's texts laid out and drawn by the band's own glyph set, against
// cairo laying out and showing the same glyphs: the same positions and
// extents to the last bit, and the same pixels, on a band whose rows start
// below the picture's top.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/files/png_glyphs.h"

namespace {

constexpr int kWide = 240, kHigh = 160, kTop = 37, kBottom = 121;

// A band of rows [kTop, kBottom) of a picture of noise, drawn on as the
// PNG's bands are: y of the picture, the font chosen.
struct Band {
  std::vector<unsigned char> pixels;
  cairo_surface_t* surface;
  cairo_t* cr;

  explicit Band(uint32_t seed) : pixels(static_cast<size_t>(kWide) * 4 * kHigh) {
    std::mt19937 random(seed);
    for (unsigned char& byte : pixels) byte = static_cast<unsigned char>(random() % 256);
    surface = cairo_image_surface_create_for_data(pixels.data() + kTop * kWide * 4,
                                                  CAIRO_FORMAT_RGB24, kWide, kBottom - kTop,
                                                  kWide * 4);
    cr = cairo_create(surface);
    cairo_translate(cr, 0, -kTop);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }
  ~Band() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The picture's colour bytes, the byte a pixel leaves out set aside.
  std::vector<uint32_t> Colours() const {
    std::vector<uint32_t> colours(static_cast<size_t>(kWide) * kHigh);
    std::memcpy(colours.data(), pixels.data(), pixels.size());
    for (uint32_t& c : colours) c &= 0xffffff;
    return colours;
  }
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PngGlyphs, TextsStandWhereCairoPutsThem) {
  const char* texts[] = {"N10", "N123450", "0/7000/14000", "G1 X-2.5 Y3", "W", "  ", "i.j,", "#"};
  for (double size : {4.0, 7.3, 11.25, 23.9}) {
    Band band(1);
    cairo_set_font_size(band.cr, size);
    GlyphStore store;
    GlyphSet set(band.cr, store);
    cairo_scaled_font_t* font = cairo_get_scaled_font(band.cr);
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(size));
      std::vector<cairo_glyph_t> ours;
      std::vector<const Glyph*> from;
      cairo_text_extents_t e;
      ASSERT_TRUE(LayOut(set, size, text, &ours, &from, &e));
      cairo_glyph_t* theirs = nullptr;
      int count = 0;
      ASSERT_EQ(cairo_scaled_font_text_to_glyphs(font, 0, 0, text, -1, &theirs, &count, nullptr,
                                                 nullptr, nullptr),
                CAIRO_STATUS_SUCCESS);
      ASSERT_EQ(static_cast<size_t>(count), ours.size());
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(ours[i].index, theirs[i].index);
        EXPECT_TRUE(SameBits(ours[i].x, theirs[i].x) && SameBits(ours[i].y, theirs[i].y));
      }
      cairo_text_extents_t c;
      cairo_scaled_font_glyph_extents(font, theirs, count, &c);
      cairo_glyph_free(theirs);
      EXPECT_TRUE(SameBits(e.x_bearing, c.x_bearing) && SameBits(e.y_bearing, c.y_bearing) &&
                  SameBits(e.width, c.width) && SameBits(e.height, c.height) &&
                  SameBits(e.x_advance, c.x_advance) && SameBits(e.y_advance, c.y_advance));
    }
    std::vector<cairo_glyph_t> glyphs;
    std::vector<const Glyph*> from;
    cairo_text_extents_t e;
    EXPECT_FALSE(LayOut(set, size, "N1\xe9", &glyphs, &from, &e));
    EXPECT_TRUE(glyphs.empty() && from.empty());
  }
}

// Calls of texts that overlap, some across the band's edges and the
// picture's, some at half pixels, each drawn by cairo on one band and by
// the glyph set on another: the pixels are the same.
TEST(PngGlyphs, CallsDrawAsCairoShowsThem) {
  std::mt19937 random(7);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const uint32_t colours[] = {0x000000, 0xff0000, 0x808080, 0x2d4e6b};
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    Band theirs(trial), ours(trial);
    double size = uniform(5, 26);
    uint32_t rgb = colours[trial % 4];
    for (Band* band : {&theirs, &ours}) {
      cairo_set_font_size(band->cr, size);
      cairo_set_source_rgb(band->cr, (rgb >> 16) / 255.0, (rgb >> 8 & 0xff) / 255.0,
                           (rgb & 0xff) / 255.0);
    }
    GlyphStore store;
    GlyphSet set(ours.cr, store);
    std::vector<cairo_glyph_t> glyphs;
    std::vector<const Glyph*> from;
    double x = uniform(-20, kWide), y = uniform(kTop - 20, kBottom + 20);
    for (int text = 0; text < 12; ++text) {
      // The first two at one place, so that cairo adds up their glyphs.
      if (text > 1) x = uniform(-20, kWide), y = uniform(kTop - 20, kBottom + 20);
      if (text % 3 == 2) x = std::floor(x) + 0.5, y = std::floor(y) + 0.5;
      size_t at = glyphs.size();
      cairo_text_extents_t e;
      ASSERT_TRUE(LayOut(set, size, "N" + std::to_string(random() % 100000), &glyphs, &from, &e));
      for (size_t i = at; i < glyphs.size(); ++i) glyphs[i].x += x, glyphs[i].y += y;
    }
    // A font drawn for a screen's subpixels is drawn by cairo alone.
    if (!AllDrawable(from)) GTEST_SKIP() << "this system's font is not drawn in greys";
    cairo_show_glyphs(theirs.cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_surface_flush(theirs.surface);
    cairo_surface_flush(ours.surface);
    GlyphBand band(cairo_image_surface_get_data(ours.surface), kWide * 4, kWide, kTop, kBottom);
    band.Draw(glyphs, from, rgb);
    std::vector<uint32_t> expected = theirs.Colours(), drawn = ours.Colours();
    int differing = 0;
    for (size_t p = 0; p < expected.size(); ++p) differing += expected[p] != drawn[p];
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
