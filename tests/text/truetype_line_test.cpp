/*
 * Checks rendered lines and the glyph cache against figures worked out here from stb_truetype
 * itself. The helpers turn a face's font units into pixel scale, advance and kerning, which the
 * line tests add up into the size the renderer must arrive at; one test rebuilds the whole bitmap
 * from a reference glyph. The cache tests follow counts of glyphs and bytes from one lookup to the
 * next, so the order of their lookups matters.
 */
#include <gtest/gtest.h>

#include "fonts/font_catalogue.h"
#include "text/line_render.h"

namespace kiln::text {
namespace {

// Catalogue entries of the compiled-in families used here.
const FontEntry& archivoBlack() { return fonts::fontCatalogue()[5]; }  // lacks Vietnamese letters
const FontEntry& anton() { return fonts::fontCatalogue()[1]; }

struct Metrics {
  float scale;
  int ascent;
  int descent;
};

// Fits ascent to descent into px and leaves the line gap out: ascent 800 and descent -200 at px
// 100 give a scale of 0.1. Ascent and descent themselves stay in font units.
Metrics metricsOf(const FontFace& face, float px) {
  Metrics m{};
  int gap = 0;
  stbtt_GetFontVMetrics(&face.info, &m.ascent, &m.descent, &gap);
  m.scale = px / static_cast<float>(m.ascent - m.descent);
  return m;
}

// The advance stays unrounded so that callers truncate once, after adding up the line. A character
// the face lacks is measured as glyph 0.
float advanceOf(const FontFace& face, float scale, char32_t cp) {
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&face.info, stbtt_FindGlyphIndex(&face.info, static_cast<int>(cp)),
                         &advance, &bearing);
  return scale * static_cast<float>(advance);
}

float kernOf(const FontFace& face, float scale, char32_t a, char32_t b) {
  return scale * static_cast<float>(stbtt_GetGlyphKernAdvance(
                     &face.info, stbtt_FindGlyphIndex(&face.info, static_cast<int>(a)),
                     stbtt_FindGlyphIndex(&face.info, static_cast<int>(b))));
}

int lit(const LineBitmap& line) {
  int n = 0;
  for (uint8_t v : line.pixels) n += v != 0;
  return n;
}

TEST(TrueTypeLine, SpacesGiveFullWidthAndNoPixels) {
  const FontFace& face = *faceFor(archivoBlack());
  const Metrics m = metricsOf(face, 100);
  const auto line = renderLineTrueType(archivoBlack(), "   ", 100);
  ASSERT_TRUE(line);
  const float space = advanceOf(face, m.scale, ' ');
  // The pen starts at 4 and the sum is truncated before the 8 is added: a space of 20.3 pixels
  // gives 64.9, then 64, then 72.
  EXPECT_EQ(line->width, static_cast<int>(4 + 3 * space) + 8);
  EXPECT_EQ(line->height, static_cast<int>((m.ascent - m.descent) * m.scale) + 8);
  EXPECT_EQ(lit(*line), 0);

  const auto empty = renderLineTrueType(archivoBlack(), "", 100);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 12);
}

TEST(TrueTypeLine, KerningOnlyBetweenGlyphsOfOneFace) {
  // "AV" kerns in Archivo Black; the Vietnamese letter comes from the fallback
  // face at 92 % of the height, with no kerning to either neighbour.
  const FontFace& face = *faceFor(archivoBlack());
  const FontFace& fallback = *faceFor(fallbackEntry());
  ASSERT_EQ(stbtt_FindGlyphIndex(&face.info, 0x1EC7), 0);
  ASSERT_NE(stbtt_FindGlyphIndex(&fallback.info, 0x1EC7), 0);
  const float s = metricsOf(face, 120).scale;
  const float fs = metricsOf(fallback, 0.92f * 120).scale;
  // A shift of more than one pixel is sure to change the truncated width, so a renderer that left
  // this kerning out could not pass.
  ASSERT_LT(kernOf(face, s, 'A', 'V'), -1.0f);

  // The hex escape ends at V, which is no hex digit; a letter from A to F there would be read as
  // part of it.
  const auto line = renderLineTrueType(archivoBlack(), "AV\xE1\xBB\x87VA", 120);
  ASSERT_TRUE(line);
  const float expected = 4 + advanceOf(face, s, 'A') + kernOf(face, s, 'A', 'V') +
                         advanceOf(face, s, 'V') + advanceOf(fallback, fs, 0x1EC7) +
                         advanceOf(face, s, 'V') + kernOf(face, s, 'V', 'A') +
                         advanceOf(face, s, 'A');
  EXPECT_EQ(line->width, static_cast<int>(expected) + 8);
}

TEST(TrueTypeLine, MissingLetterIsDrawnFromTheFallback) {
  const FontFace& face = *faceFor(archivoBlack());
  const FontFace& fallback = *faceFor(fallbackEntry());
  const int px = 100;
  const Metrics m = metricsOf(face, px);
  const float fs = metricsOf(fallback, 0.92f * px).scale;
  const auto line = renderLineTrueType(archivoBlack(), "\xE1\xBB\x87", px);
  ASSERT_TRUE(line);

  // Reference: stb_truetype's own bitmap of the fallback glyph, pen at 4.0.
  int w = 0, h = 0, x0 = 0, y0 = 0;
  unsigned char* ref =
      stbtt_GetCodepointBitmapSubpixel(&fallback.info, fs, fs, 0, 0, 0x1EC7, &w, &h, &x0, &y0);
  ASSERT_NE(ref, nullptr);
  // The baseline comes from the requested face although the glyph is the fallback's. y0 is
  // relative to it and negative above: baseline 84 and y0 -60 put the top row at 24.
  const int baseline = static_cast<int>(m.ascent * m.scale) + 4;
  LineBitmap expected;
  expected.width = line->width;
  expected.height = line->height;
  expected.pixels.assign(line->pixels.size(), 0);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const int x = 4 + x0 + c, y = baseline + y0 + r;
      if (x >= 0 && y >= 0 && x < expected.width && y < expected.height) {
        expected.pixels[static_cast<size_t>(y) * expected.width + x] = ref[r * w + c];
      }
    }
  }
  stbtt_FreeBitmap(ref, nullptr);
  // Guards against two blank bitmaps comparing equal.
  EXPECT_GT(lit(expected), 100);
  EXPECT_EQ(line->pixels, expected.pixels);
}

TEST(TrueTypeLine, UnloadedFaceFails) {
  FontEntry missing;
  missing.label = "Gone";
  missing.path = "/nonexistent/gone.ttf";
  EXPECT_FALSE(renderLineTrueType(missing, "Hi", 50));
  EXPECT_FALSE(renderLineTrueType(anton(), "Hi", 0));
}

TEST(TrueTypeLine, OverlappingGlyphsMergeByMaximum) {
  // Every pixel of a two-letter line is at least the one-letter line's pixel
  // at the same place: the second glyph never erases the first.
  const auto one = renderLineTrueType(anton(), "W", 80);
  const auto two = renderLineTrueType(anton(), "WA", 80);
  ASSERT_TRUE(one && two);
  ASSERT_EQ(one->height, two->height);
  for (int y = 0; y < one->height; ++y) {
    for (int x = 0; x < one->width; ++x) ASSERT_GE(two->at(x, y), one->at(x, y));
  }
}

// The cases fit rounding to the nearest eighth, held to 0..7: 0.0625 is half a step and goes up to
// 1, while 0.95 is 7.6 steps and stays at 7 instead of reaching 8.
TEST(SubpixelStep, EightPositions) {
  const std::pair<float, int> cases[] = {{0.0f, 0},  {0.06f, 0},  {0.0625f, 1},
                                         {0.5f, 4},  {0.8f, 6},   {0.875f, 7},
                                         {0.95f, 7}, {0.999f, 7}, {-0.2f, 0}};
  for (auto [fraction, step] : cases) EXPECT_EQ(subpixelStep(fraction), step) << fraction;
}

TEST(CachedGlyphs, PenFractionSelectsACachedStep) {
  GlyphCache cache;
  const FontFace& face = *faceFor(anton());
  const GlyphBitmap at7 = cache.lookup(face, 0.05f, 'A', 0.875f);
  EXPECT_EQ(cache.rasterizedCount(), 1u);
  const GlyphBitmap at95 = cache.lookup(face, 0.05f, 'A', 0.95f);  // step 7, not 8
  EXPECT_EQ(cache.rasterizedCount(), 1u);
  EXPECT_EQ(at95.pixels, at7.pixels);
  EXPECT_EQ(at95.x0, at7.x0);
  cache.lookup(face, 0.05f, 'A', 0.0f);
  EXPECT_EQ(cache.rasterizedCount(), 2u);

  const GlyphBitmap space = cache.lookup(face, 0.05f, ' ', 0.0f);
  EXPECT_EQ(space.width, 0);
  EXPECT_TRUE(space.pixels.empty());
  // A space has no pixels but still costs an entry's overhead. Doubling at7 relies on both steps
  // of the A having bitmaps of equal size.
  EXPECT_EQ(cache.byteCount(), at7.pixels.size() * 2 + 3 * kGlyphEntryOverhead);
}

TEST(CachedGlyphs, FlushesWholeOnAMissPastTheLimit) {
  GlyphCache cache(/*flushAboveBytes=*/2000);
  const FontFace& face = *faceFor(anton());
  const float scale = 0.005f;  // glyphs of about 15 pixels
  // The loop stops after the lookup that crosses the limit, whose glyph is kept. It must end
  // before z, or the last lookup below would be a hit and flush nothing.
  char32_t cp = 'A';
  while (cache.byteCount() <= 2000) cache.lookup(face, scale, cp++, 0.0f);
  const size_t filled = cache.entryCount();
  ASSERT_GE(filled, 2u);

  cache.lookup(face, scale, 'A', 0.0f);  // a hit above the limit keeps everything
  EXPECT_EQ(cache.entryCount(), filled);

  // The flush comes before the new glyph is stored, so z alone remains.
  const GlyphBitmap fresh = cache.lookup(face, scale, 'z', 0.0f);  // the next miss flushes
  EXPECT_EQ(cache.entryCount(), 1u);
  EXPECT_EQ(cache.byteCount(), fresh.pixels.size() + kGlyphEntryOverhead);
}

}  // namespace
}  // namespace kiln::text
