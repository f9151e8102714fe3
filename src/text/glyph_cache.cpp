/*
 * Renders glyphs to coverage bitmaps on demand and remembers them by face, scale, glyph index and
 * subpixel step. lookup turns a code point into a glyph index and hands it to lookupGlyph, which
 * searches, flushes and renders under one mutex. Bitmaps are returned by value, so a later flush
 * cannot invalidate one a caller holds.
 */
#include "text/glyph_cache.h"

#include <utility>

namespace kiln::text {

int subpixelStep(float fraction) {
  // Rounds to the nearest eighth: 0.3 gives 2.9 and so step 2. A fraction of 0.97 gives 8 and is
  // clamped to 7, not carried into the next pixel.
  int step = static_cast<int>(kSubpixelSteps * fraction + 0.5f);
  if (step < 0) step = 0;
  if (step > kSubpixelSteps - 1) step = kSubpixelSteps - 1;
  return step;
}

GlyphCache::GlyphCache(uint64_t flushAboveBytes) : flushAbove_(flushAboveBytes) {}

GlyphBitmap GlyphCache::lookup(const FontFace& face, float scale, char32_t cp, float fraction) {
  if (!face.loaded) return {};
  return lookupGlyph(face, scale, glyphIndexOf(face, cp), fraction);
}

GlyphBitmap GlyphCache::lookupGlyph(const FontFace& face, float scale, int index, float fraction) {
  if (!face.loaded || index < 0 || index >= face.info.numGlyphs) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  const int step = subpixelStep(fraction);
  const Key key{&face, scale, index, step};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  // Tested before the new glyph is added, so the total can pass the limit by one entry until the
  // next miss.
  if (bytes_ > flushAbove_) {
    glyphs_.clear();
    bytes_ = 0;
  }
  GlyphBitmap glyph;
  const float shift = static_cast<float>(step) / kSubpixelSteps;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // An outline that would lead stb_truetype outside the font data stays empty.
  if (glyphDrawable(face, index)) {
    stbtt_GetGlyphBitmapBoxSubpixel(&face.info, index, scale, scale, shift, 0.0f, &x0, &y0, &x1,
                                    &y1);
  }
  const int width = x1 - x0;
  const int height = y1 - y0;
  if (width >= 1 && width <= kMaxGlyphExtent && height >= 1 && height <= kMaxGlyphExtent) {
    glyph.x0 = x0;
    glyph.y0 = y0;
    glyph.width = width;
    glyph.height = height;
    glyph.pixels.assign(static_cast<size_t>(width) * height, 0);
    stbtt_MakeGlyphBitmapSubpixel(&face.info, glyph.pixels.data(), width, height, width, scale,
                                  scale, shift, 0.0f, index);
  }
  // Empty glyphs are stored and counted too, so a space or a refused outline is not examined again
  // on each lookup, and the fixed overhead makes even they move the cache towards its flush.
  ++rasterized_;
  bytes_ += glyph.pixels.size() + kGlyphEntryOverhead;
  return glyphs_.emplace(key, std::move(glyph)).first->second;
}

uint64_t GlyphCache::byteCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

size_t GlyphCache::entryCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return glyphs_.size();
}

uint64_t GlyphCache::rasterizedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rasterized_;
}

GlyphCache& glyphCache() {
  static GlyphCache cache;
  return cache;
}

}  // namespace kiln::text
